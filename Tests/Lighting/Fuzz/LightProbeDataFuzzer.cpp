// Reads arbitrary bytes as a light probes asset's data (cells, hull rays,
// probe sets, positions, the non-tetrahedralised map, baked probes) through
// both streamed readers, then does what the player does with it: validates it
// and, when it is accepted, walks it from several starts and looks up every
// set. A read must stay inside the bytes (the address sanitizer watches an
// allocation of exactly their size); accepted data must never lead a walk or
// a lookup outside its arrays, and every walk must end in a cell.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Lighting/LightProbeDataTransfer.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
struct ProbeAsset
{
    LightProbeData data;
    dynamic_array<SphericalHarmonicsL2> baked{kMemDynamicArray};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "m_Data");
        transfer.Transfer(baked, "m_BakedCoefficients");
    }
};

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "LightProbeDataFuzzer: %s\n", what);
        abort();
    }
}

// The unit tetrahedron's corners: one inner cell and the four outer cells of
// its faces (of the quadratic kind with zero rows: t = 0).
ProbeAsset MakeSeed()
{
    ProbeAsset asset;
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Vector3f& corner : corners)
    {
        asset.data.m_Positions.push_back(corner);
        asset.data.m_Tetrahedralization.m_HullRays.push_back(corner - Vector3f(0.25f, 0.25f, 0.25f));
    }
    Tetrahedron inner;
    const float rows[3][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = i;
        inner.neighbors[i] = i + 1;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inner.matrix.Get(r, c) = rows[r][c];
    asset.data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    for (int face = 0; face < 4; ++face)
    {
        Tetrahedron outer;
        for (int i = 0, k = 0; i < 4; ++i)
            if (i != face)
                outer.indices[k++] = i;
        outer.indices[3] = -2;
        for (int i = 0; i < 3; ++i)
            outer.neighbors[i] = 1 + (face + i + 1) % 4;
        outer.neighbors[3] = 0;
        asset.data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
    }
    ProbeSetIndex set;
    set.m_Hash.hashData.bytes[0] = 7;
    set.m_Size = 4;
    asset.data.m_ProbeSets.push_back(set);
    asset.data.m_NonTetrahedralizedProbeSetIndexMap.push_back(std::make_pair(set.m_Hash, 0));
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = 0.1f * i;
    asset.baked.push_back(probe);
    return asset;
}

void Exercise(const LightProbeData& data, const uint8_t* bytes, size_t size)
{
    const int cells = static_cast<int>(data.m_Tetrahedralization.m_Tetrahedra.size());
    // Positions from the input, the probes themselves and points far away.
    std::vector<Vector3f> queries = {Vector3f(0.2f, 0.2f, 0.2f), Vector3f(50, -30, 7), Vector3f(-1e6f, 1e6f, 0)};
    for (size_t i = 0; i + 12 <= size && queries.size() < 8; i += 12)
    {
        Vector3f q;
        memcpy(&q, bytes + i, 12);
        queries.push_back(q);
    }
    if (!data.m_Positions.empty())
        queries.push_back(data.m_Positions[0]);
    for (const Vector3f& query : queries)
    {
        for (int start : {-1, 0, cells - 1, cells, 1 << 30})
        {
            int cell = start, steps = -1;
            Vector4f weights(0, 0, 0, 0);
            float t = 0.0f;
            data.GetLightProbeInterpolationWeights(query, cell, weights, t, steps);
            if (cells == 0)
                continue;
            Check(cell >= 0 && cell < cells, "a walk ended outside the cells");
            Check(steps >= 0 && steps <= cells, "a walk took more steps than there are cells");
        }
    }
    for (const auto& entry : data.m_NonTetrahedralizedProbeSetIndexMap)
    {
        const std::pair<int32_t, int32_t> found = data.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(entry.first);
        Check(found.first >= 0 && found.second >= 0, "a listed set was not found");
        Check(static_cast<uint64_t>(found.first) + found.second <= data.m_Positions.size(), "a set lies outside the probes");
    }
    data.m_Tetrahedralization.GetHash();
}

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    ProbeAsset asset;
    ReadResult result = ReadFromBytes<kSwap>(input, asset);
    if (!result.outOfBounds)
        Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    asset.data.SortNonTetrahedralizedMap();
    const char* reason = nullptr;
    if (asset.data.Validate(reason))
        Exercise(asset.data, input.data(), input.size());
}

template<bool kSwap>
void WriteSeed(const char* folder, const char* name)
{
    ProbeAsset seed = MakeSeed();
    const char* reason = nullptr;
    Check(seed.data.Validate(reason), "the seed is refused");
    std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes the seed in both byte orders there so
// that the corpus starts from data that passes validation.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed<false>(folder, "seed-native");
        WriteSeed<true>(folder, "seed-swapped");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    ReadArbitraryBytes<false>(input);
    ReadArbitraryBytes<true>(input);
    return 0;
}
