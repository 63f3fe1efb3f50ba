/*
 * Works out with plain loops the geometry that a patch's counts should give, and reads a real mesh
 * into the same Output form so that the two can be compared. Generate walks layers, samples and
 * objects in a fixed order, with a new random stream for each occupied sample. Threshold turns a
 * scaled count into a whole one, and Noise sets how healthy each object looks. The order of random
 * draws and of appended vertices is part of the result, so changing either changes the output.
 */
#include "Tests/Terrain/Data/DetailMeshOracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"

namespace detailoracle
{
// The recursive Bayer matrix: B(2n) = [4B + 0, 4B + 2; 4B + 3, 4B + 1].
std::vector<int> Bayer(int n)
{
    // n must be a power of two, so that halving ends at 1 and y / h below stays 0 or 1. Bayer(2)
    // is {0, 2, 3, 1}.
    if (n == 1)
        return {0};
    const std::vector<int> half = Bayer(n / 2);
    const int h = n / 2;
    std::vector<int> m(size_t(n) * n);
    const int offsets[2][2] = {{0, 2}, {3, 1}};
    // The remainders repeat the half-size matrix in each quadrant, and the quotients pick the
    // quadrant's offset.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m[size_t(y) * n + x] = 4 * half[size_t(y % h) * h + (x % h)] + offsets[y / h][x / h];
    return m;
}

// The threshold of sample (sx, sy): the transposed matrix plus one, centred in its 1/64 step.
double Threshold(int sx, int sy)
{
    static const std::vector<int> bayer = Bayer(8);
    // Entry (sx mod 8)·8 + (sy mod 8) of the transpose is the matrix's row sy, column sx.
    const int value = bayer[size_t(sy % 8) * 8 + (sx % 8)] + 1;
    // value runs from 1 to 64, so the result lies between 0.5 / 64 and 63.5 / 64. It is never 0 or
    // 1, and adding it to a whole number and truncating gives that number back. Sample (1, 0) has
    // entry 32 and so 32.5 / 64, about 0.508.
    return (value - 0.5) / 64.0;
}

struct Xorshift
{
    uint32_t w[4];
    // The products wrap at 32 bits. The added 1 keeps seed 0 from giving four zero words, a state
    // the generator could not leave; it gives 0, 1, 0x6C078966, 0x714ACB3F.
    explicit Xorshift(uint32_t seed)
    {
        w[0] = seed;
        for (int i = 1; i < 4; ++i)
            w[i] = w[i - 1] * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        // Mixes in the oldest word, which must be read before the shift below overwrites it.
        const uint32_t t = w[0] ^ (w[0] << 11);
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        w[3] = w[3] ^ (w[3] >> 19) ^ t ^ (t >> 8);
        return w[3];
    }
    float Fraction()
    {
        // The bits of a float one step above 2^-23. The largest 23-bit value, 8388607, times it
        // rounds to exactly 1, so the fraction runs from 0 to 1 with both ends included.
        uint32_t bits = 0x34000001u;
        float scale;
        std::memcpy(&scale, &bits, 4);
        return float(Next() & 0x7FFFFFu) * scale;
    }
};

// Improved noise in the plane z = 0, after its reference description.
const int kReferencePermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10,
    23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87,
    174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133,
    230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18,
    169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147,
    118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44,
    154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
    218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,
    214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24,
    72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

int P(int i)
{
    // The mask lets callers pass sums past the table: P(X) + Y + 1 can reach 511, and 256 reads
    // entry 0.
    return kReferencePermutation[i & 255];
}

float Gradient(int hash, float x, float y, float z)
{
    // The low four bits choose two of the coordinates and their signs: 0 gives x + y, 1 gives -x +
    // y, 12 gives y + x.
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

float Noise(float x, float y)
{
    // Mirrors the noise about zero, which also makes the truncation in int(x) a floor.
    x = std::fabs(x);
    y = std::fabs(y);
    // The cell has to be taken before the whole part is removed below. The mask repeats the
    // pattern every 256 units.
    const int X = int(x) & 255, Y = int(y) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    const float fx = std::fmin(x, 1.0f), fy = std::fmin(y, 1.0f);
    // The fade curve 6t^5 - 15t^4 + 10t^3: 0 stays 0, 0.5 stays 0.5, 1 stays 1, and it is flat at
    // both ends so cells join smoothly.
    const float u = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
    const float v = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
    const int a = P(X) + Y, b = P(X + 1) + Y;
    // Each corner gets the offset from itself, hence the - 1.0f on the far sides. On a
    // whole-numbered point the result is 0.
    const float g00 = Gradient(P(P(a)), x, y, 0.0f), g10 = Gradient(P(P(b)), x - 1.0f, y, 0.0f);
    const float g01 = Gradient(P(P(a + 1)), x, y - 1.0f, 0.0f), g11 = Gradient(P(P(b + 1)), x - 1.0f, y - 1.0f, 0.0f);
    const float bottom = g00 + (g10 - g00) * u;
    const float top = g01 + (g11 - g01) * u;
    return bottom + (top - bottom) * v;
}

uint8_t Byte(float healthy, float dry, float t)
{
    // t = 1 is fully healthy and t = 0 fully dry. t can leave that range, as the noise is not
    // clamped, so the blend is clamped here. Adding 0.5 rounds: 0.5 becomes 128.
    float v = healthy * t + dry * (1.0f - t);
    if (v < 0.0f)
        v = 0.0f;
    return v > 1.0f ? 255 : uint8_t(int(v * 255.0f + 0.5f));
}

// The objects of one patch in one mode, counted, placed and shaped as the
// rules say, with the heightmap's own queries for the ground.
Output Generate(const DetailDatabase& db, const Heightmap& heightmap, int px, int py, const Vector3f& size, int mode, float density)
{
    Output out;
    const int N = db.GetPatchCount(), S = db.GetPatchSamples();
    const DetailPatch& patch = db.GetPatch(px, py);
    const std::vector<DetailPrototype>& prototypes = db.GetDetailPrototypes();
    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        const DetailPrototype& p = prototypes[patch.layerIndices[layer]];
        const int V = int(p.vertices.size()), I = int(p.triangles.size());
        // A skipped layer still keeps its number, so the seeds and count offsets of later layers
        // do not move.
        if (p.renderMode != mode || V == 0)
            continue;
        for (int sy = 0; sy < S; ++sy)
            for (int sx = 0; sx < S; ++sx)
            {
                // Counts lie layer by layer, then row by row: with S = 8, layer 1 and sample (2,
                // 3) read entry 64 + 24 + 2 = 90.
                const int m = patch.numberOfObjects[layer * S * S + sy * S + sx];
                if (m == 0)
                    continue;
                // The seed depends on patch, layer and sample alone, so editing one sample does
                // not reshuffle the others. With N = 4 and S = 8, patch (1, 2), layer 0, sample
                // (3, 0) gives 6 * 1013 + 3 = 6081.
                Xorshift random(uint32_t((px * N + py) * 1013 + int(layer) * S * S + sy * S + sx));
                // How many more whole objects fit below 65000 vertices, which keeps the indices
                // within 16 bits. A quad of 4 vertices has room for 16250 in an empty mesh.
                const int room = (65000 - int(out.positions.size())) / V;
                // Three objects at density 0.5 make 1.5 plus the threshold, so samples with a
                // threshold of at least 0.5 keep 2 and the others 1. At density 1 the count is
                // unchanged.
                const int n = int(float(std::min(m, room)) * density + float(Threshold(sx, sy)));
                for (int o = 0; o < n; ++o)
                {
                    const float cellX = float(sx) / float(N * S) + float(px) / float(N);
                    const float cellZ = float(sy) / float(N * S) + float(py) / float(N);
                    // x is drawn before z, and the angle after both; another order would place
                    // objects differently.
                    const float x = cellX + random.Fraction() / float(S * N);
                    const float z = cellZ + random.Fraction() / float(S * N);
                    const Vector3f base(size.x * x, heightmap.GetInterpolatedHeight(x, z), size.z * z);
                    // The noise is read at the world position, so the tint runs on across patch
                    // borders. Noise of 0 gives t of about 0.465.
                    const float t = (Noise(base.x * p.noiseSpread, base.z * p.noiseSpread) + 0.69f) / 1.483f;
                    const uint8_t c[4] = {Byte(p.healthyColor.r, p.dryColor.r, t), Byte(p.healthyColor.g, p.dryColor.g, t),
                                          Byte(p.healthyColor.b, p.dryColor.b, t), Byte(p.healthyColor.a, p.dryColor.a, t)};
                    const uint32_t first = uint32_t(out.positions.size());
                    float angle = 0.0f;
                    // Mode 0 must not draw an angle: the extra draw would shift the position of
                    // the sample's next object.
                    if (mode != 0)
                        angle = random.Fraction() * 6.283185f;
                    for (int k = 0; k < V; ++k)
                    {
                        const ColorRGBA32 pc = p.colors[k];
                        // The + 1 makes a tint of 255 neutral: (200 * 256) >> 8 is 200, while a
                        // tint of 0 gives 0.
                        out.colors.push_back(ColorRGBA32(uint8_t((pc.r * (c[0] + 1)) >> 8), uint8_t((pc.g * (c[1] + 1)) >> 8),
                                                         uint8_t((pc.b * (c[2] + 1)) >> 8), uint8_t((pc.a * (c[3] + 1)) >> 8)));
                        out.uv0.push_back(p.uvs[k]);
                        out.uv1.push_back(Vector2f(x, z));
                        if (mode == 0)
                        {
                            // In mode 0 the four vertices share the base point, and the corner
                            // offsets travel in the tangents. Widths 1 to 2 at t = 0.5 give hw =
                            // 0.75, a quad 1.5 wide.
                            const float hw = (p.maxWidth - p.minWidth) * 0.5f * t + p.minWidth * 0.5f;
                            const float h = (p.maxHeight - p.minHeight) * t + p.minHeight;
                            const Vector4f corners[4] = {Vector4f(-hw, 0, 0, 0), Vector4f(-hw, h, 0, 0), Vector4f(hw, h, 0, 0), Vector4f(hw, 0, 0, 0)};
                            out.positions.push_back(base);
                            out.normals.push_back(heightmap.GetInterpolatedNormal(x, z));
                            out.tangents.push_back(corners[k]);
                        }
                        else
                        {
                            // Scale, then turn about y by the angle, then move to the base point.
                            const double w = p.minWidth * (1.0 - t) + p.maxWidth * t, hh = p.minHeight * (1.0 - t) + p.maxHeight * t;
                            const double ca = std::cos(double(angle)), sa = std::sin(double(angle));
                            const Vector3f& v = p.vertices[k];
                            const double sxv = v.x * w, syv = v.y * hh, szv = v.z * w;
                            out.positions.push_back(Vector3f(float(base.x + ca * sxv + sa * szv), float(base.y + syv), float(base.z - sa * sxv + ca * szv)));
                            // Mode 2 takes the ground's normal; the other mesh mode turns the
                            // mesh's own normal by the object's angle, without the scale.
                            if (mode == 2)
                                out.normals.push_back(heightmap.GetInterpolatedNormal(x, z));
                            else
                            {
                                const Vector3f& nv = p.normals[k];
                                out.normals.push_back(Vector3f(float(ca * nv.x + sa * nv.z), nv.y, float(-sa * nv.x + ca * nv.z)));
                            }
                        }
                    }
                    for (int j = 0; j < I; ++j)
                        out.indices.push_back(uint16_t(p.triangles[j] + first));
                }
            }
    }
    return out;
}

Output Extract(const Mesh& mesh, bool billboard)
{
    Output out;
    const size_t n = mesh.GetVertexCount();
    out.positions.resize(n);
    out.normals.resize(n);
    out.colors.resize(n);
    out.uv0.resize(n);
    out.uv1.resize(n);
    mesh.ExtractVertexArray(out.positions.data());
    mesh.ExtractNormalArray(out.normals.data());
    mesh.ExtractColorArray(out.colors.data());
    // The UVs go out as two floats per vertex, straight into the Vector2f array.
    mesh.ExtractUvArray(0, &out.uv0[0].x, 2);
    mesh.ExtractUvArray(1, &out.uv1[0].x, 2);
    // Tangents are filled just for billboards, as Generate fills them in mode 0 alone; otherwise
    // the array stays empty on both sides.
    if (billboard)
    {
        out.tangents.resize(n);
        mesh.ExtractTangentArray(out.tangents.data());
    }
    MeshIndexList indices;
    mesh.GetTriangles(indices, 0);
    out.indices.assign(indices.begin(), indices.end());
    return out;
}
}  // namespace detailoracle
