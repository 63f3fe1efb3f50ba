// The cube-map filter: texel and direction mappings, solid angles, the seam
// repair's worked cases, the per-face row jobs on any number of workers, the
// filter's angle clamps and empty cones, and the spherical-harmonics filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Textures/Image/CubemapFilter.h"

namespace
{
// Six square faces filled from a function of face, column, row and channel, so a test can state
// its picture as a formula. Channels lie next to each other in a texel.
struct Faces
{
    CImageSurface faces[6];
    Faces(int size, int channels, const std::function<float(int face, int u, int v, int c)>& value)
    {
        for (int f = 0; f < 6; ++f)
        {
            faces[f].Init(size, size, channels);
            for (int v = 0; v < size; ++v)
                for (int u = 0; u < size; ++u)
                    for (int c = 0; c < channels; ++c)
                        faces[f].GetSurfaceTexelPtr(u, v)[c] = value(f, u, v, c);
        }
    }
    float At(int face, int u, int v, int c = 0) const { return faces[face].GetSurfaceTexelPtr(u, v)[c]; }
};

// Comparing bits is stricter than comparing floats, which would accept 0 and -0 as equal.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Mixes in the bytes of six faces in order, so a change of value or of place shows up. The results
// are compared only with each other, never with a stored number. It reads each face as one tightly
// packed block of floats.
uint64_t Hash(const CImageSurface* faces)
{
    uint64_t hash = 1469598103934665603ull;
    for (int f = 0; f < 6; ++f)
    {
        const size_t bytes = sizeof(float) * faces[f].m_Width * faces[f].m_Height * faces[f].m_NumChannels;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(faces[f].m_ImgData);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
    }
    return hash;
}
}  // namespace

TEST(CubemapFilter, TexelsMapToDirectionsAndBackAndSolidAnglesCoverTheSphere)
{
    const int size = 8;
    double total = 0.0;
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float direction[3];
                TexelCoordToVect(face, static_cast<float>(u), static_cast<float>(v), size, direction, kFixupNone);
                // The square root of the summed squares must be 1: directions come back
                // normalised.
                EXPECT_NEAR(1.0f, std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]), 1e-5f);
                int backFace, backU, backV;
                VectToTexelCoord(direction, size, backFace, backU, backV);
                EXPECT_EQ(face, backFace);
                total += TexelCoordSolidAngle(face, static_cast<float>(u), static_cast<float>(v), size);
            }
    // The solid angles of the 6 * 64 texels must add up to the full sphere, 4 * pi. The sum is
    // kept in double so that adding does not use up the tolerance.
    EXPECT_NEAR(4.0 * 3.14159265358979, total, 1e-4);
    // The face axes: the centre of face 2 (+Y) looks up, face 5 (-Z) back.
    float up[3], back[3];
    // For a size of 8 the centre lies between texels 3 and 4, at (8 - 1) / 2 = 3.5.
    TexelCoordToVect(2, 3.5f, 3.5f, size, up, kFixupNone);
    TexelCoordToVect(5, 3.5f, 3.5f, size, back, kFixupNone);
    EXPECT_NEAR(1.0f, up[1], 1e-6f);
    EXPECT_NEAR(-1.0f, back[2], 1e-6f);
    // The stretched mapping puts the edge texels on the cube's edges.
    float corner[3];
    TexelCoordToVect(0, 0.0f, 0.0f, size, corner, kFixupStretch);
    // Face 0's texel (0, 0) is -U - V + N = (1, 1, 1), normalised.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.57735027f, corner[i], 1e-6f);
}

TEST(CubemapFilter, SeamRepairOfSingleTexelsAveragesAllSixAndOfSize2ChangesOnlyCorners)
{
    Faces one(1, 2, [](int face, int, int, int c) { return static_cast<float>(face * 10 + c); });
    FixupCubeEdges(one.faces, kFixupPullLinear, 1);
    for (int face = 0; face < 6; ++face)
    {
        // Channel 0 averages 0, 10, 20, 30, 40 and 50 to 25. Channel 1 is averaged separately and
        // gives 26.
        EXPECT_FLOAT_EQ(25.0f, one.At(face, 0, 0, 0));
        EXPECT_FLOAT_EQ(26.0f, one.At(face, 0, 0, 1));
    }
    // Size 2: every texel is a corner; each corner takes the average of its three texels.
    Faces two(2, 1, [](int face, int u, int v, int) { return static_cast<float>(face * 4 + v * 2 + u); });
    FixupCubeEdges(two.faces, kFixupPullSmooth, 2);
    // Face 0's texel (0, 0) is corner 7, shared with face 2's (s-1, s-1) and face 4's (s-1, 0).
    const float corner7 = (0.0f + (2 * 4 + 3) + (4 * 4 + 1)) / 3.0f;
    EXPECT_NEAR(corner7, two.At(0, 0, 0), 1e-5f);
    EXPECT_NEAR(corner7, two.At(2, 1, 1), 1e-5f);
    EXPECT_NEAR(corner7, two.At(4, 1, 0), 1e-5f);
    // No fix-up or a width of 0 changes nothing.
    Faces untouched(4, 1, [](int face, int u, int v, int) { return static_cast<float>(face * 100 + v * 4 + u); });
    const uint64_t before = Hash(untouched.faces);
    FixupCubeEdges(untouched.faces, kFixupNone, 3);
    FixupCubeEdges(untouched.faces, kFixupPullLinear, 0);
    // The warp type leaves the texels alone here even with a width that would otherwise apply.
    FixupCubeEdges(untouched.faces, kFixupWarp, 3);
    EXPECT_EQ(before, Hash(untouched.faces));
}

TEST(CubemapFilter, LinearPullMovesTheInnerTexelsByTheFractionOfTheirEdgesChange)
{
    // Face 0 all 1, every other face 0: along face 0's left edge (touching
    // face 4's right edge) the seam average is 0.5, a change of -0.5.
    const int size = 8;
    Faces faces(size, 1, [](int face, int, int, int) { return face == 0 ? 1.0f : 0.0f; });
    FixupCubeEdges(faces.faces, kFixupPullLinear, 3);
    // Row 4 lies outside the three-texel bands of the top edge (rows 0 to 2) and the bottom edge
    // (rows 5 to 7), so the left edge's change is the only one to reach it.
    const int v = 4;
    EXPECT_FLOAT_EQ(0.5f, faces.At(0, 0, v));
    // The change fades with distance: -0.5 at the edge, two thirds of it one texel in (0.667) and
    // one third two texels in (0.833). The fourth texel is past the width of 3 and stays 1.
    EXPECT_NEAR(1.0f - 0.5f * 2.0f / 3.0f, faces.At(0, 1, v), 1e-6f);
    EXPECT_NEAR(1.0f - 0.5f * 1.0f / 3.0f, faces.At(0, 2, v), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, faces.At(0, 3, v));
    // The neighbour moves the other way, from 0 up to 0.5 at the edge and then to 0.333 one texel
    // in.
    EXPECT_FLOAT_EQ(0.5f, faces.At(4, size - 1, v));
    EXPECT_NEAR(0.5f * 2.0f / 3.0f, faces.At(4, size - 2, v), 1e-6f);

    // A width beyond half the face acts as half the face.
    Faces wide(size, 1, [](int face, int, int, int) { return face == 0 ? 1.0f : 0.0f; });
    Faces half(size, 1, [](int face, int, int, int) { return face == 0 ? 1.0f : 0.0f; });
    // Half of a size of 8 is 4, so a width of 100 must give the same bits as a width of 4.
    FixupCubeEdges(wide.faces, kFixupAverageSmooth, 100);
    FixupCubeEdges(half.faces, kFixupAverageSmooth, size / 2);
    EXPECT_EQ(Hash(half.faces), Hash(wide.faces));
}

TEST(CubemapFilter, SeamRepairOfFourChannelsEqualsFourRepairsOfOneChannel)
{
    // Channels never mix: four-channel texels, repaired four lanes at once, end
    // with the same bits as each channel repaired alone, and the repair on the
    // border bands alone writes those bits too.
    auto value = [](int face, int u, int v, int c) { return std::sin(static_cast<float>(face * 977 + v * 131 + u * 17 + c * 5)) * 3.0f; };
    // The loop counts through the type values, so it relies on them being consecutive from
    // kFixupPullLinear to kFixupStretch.
    for (int type = kFixupPullLinear; type <= kFixupStretch; ++type)
        for (int size : {1, 2, 3, 8, 16})
            for (int width : {1, 2, 5, 100, -1})
            {
                SCOPED_TRACE(testing::Message() << "type " << type << ", size " << size << ", width " << width);
                Faces four(size, 4, value);
                FixupCubeEdges(four.faces, type, width);
                std::vector<float> bands[6];
                CubeFaceBands banded;
                banded.m_Size = size;
                // The band is how many texels in from each edge are stored. It is taken from the
                // same size and width as the repair, so that the repair finds what it needs.
                banded.m_Band = CubeFaceBands::BandFor(size, width);
                banded.m_NumChannels = 4;
                for (int face = 0; face < 6; ++face)
                {
                    bands[face].resize(CubeFaceBands::TexelCount(size, banded.m_Band) * 4);
                    // The bands object only points at these vectors, so they must not be resized
                    // after this.
                    banded.m_Faces[face] = bands[face].data();
                    for (int v = 0; v < size; ++v)
                        for (int u = 0; u < size; ++u)
                            if (v < banded.m_Band || v >= size - banded.m_Band || u < banded.m_Band || u >= size - banded.m_Band)
                                for (int c = 0; c < 4; ++c)
                                    banded.GetTexelPtr(face, u, v)[c] = value(face, u, v, c);
                }
                FixupCubeEdges(banded, type, width);
                for (int c = 0; c < 4; ++c)
                {
                    Faces one(size, 1, [&](int face, int u, int v, int) { return value(face, u, v, c); });
                    FixupCubeEdges(one.faces, type, width);
                    for (int face = 0; face < 6; ++face)
                        for (int v = 0; v < size; ++v)
                            for (int u = 0; u < size; ++u)
                            {
                                // Each repair works in place on its own copy, so a difference here
                                // comes from the repair and not from the input.
                                ASSERT_EQ(FloatBits(one.At(face, u, v)), FloatBits(four.At(face, u, v, c)))
                                    << face << " " << u << " " << v << " " << c;
                                if (v < banded.m_Band || v >= size - banded.m_Band || u < banded.m_Band || u >= size - banded.m_Band)
                                {
                                    ASSERT_EQ(FloatBits(one.At(face, u, v)), FloatBits(banded.GetTexelPtr(face, u, v)[c]));
                                }
                            }
                }
            }
}

TEST(CubemapFilter, EveryDestinationTexelIsFilteredAlikeOnAnyNumberOfWorkers)
{
    // 100 rows per face: 64 jobs, the first taking 37 rows.
    Faces source(16, 4, [](int face, int u, int v, int c) { return static_cast<float>((face + 1) * (u + 2 * v + c)) / 100.0f; });
    uint64_t hashes[3] = {};
    const int workerCounts[3] = {0, 1, 3};
    for (int run = 0; run < 3; ++run)
    {
        CreateJobQueue(workerCounts[run]);
        // The source has no negative value, so a texel still at -1 was never written.
        Faces destination(100, 4, [](int, int, int, int) { return -1.0f; });
        PrecomputeContext context;
        // The tables are built for the source size of 16, not the destination's 100, and must be
        // ready before the filter runs. Each run builds its own, so no run borrows from another.
        PrecomputeFilterLookupTables(context, kFilterCosinePower, 16, 20.0f, kFixupNone);
        FilterCubeSurfaces(source.faces, destination.faces, 20.0f, kFilterCosinePower, true, 32.0f, kSpecularPowerAsGiven, kFixupNone, 0, 1.0f,
                           context, nullptr);
        // The samples step through rows 0, 33, 66 and 99 at columns 99, 88, 77 and 66, so they
        // fall in slices of different jobs.
        for (int face = 0; face < 6; ++face)
            for (int v = 0; v < 100; v += 33)
                EXPECT_GE(destination.At(face, 99 - v / 3, v), 0.0f) << face << " " << v;
        hashes[run] = Hash(destination.faces);
        DestroyJobQueue();
    }
    // Equal hashes mean equal bits: splitting the rows among workers must not change any sum.
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
}

TEST(CubemapFilter, AFlatCubeStaysFlatAndAnEmptyConeCopiesTheSourceTexel)
{
    // Every filter of a constant cube gives the constant.
    Faces flat(8, 4, [](int, int, int, int c) { return 0.25f * (c + 1); });
    for (int type : {kFilterUniform, kFilterCone, kFilterCosine, kFilterGaussian, kFilterCosinePower})
    {
        // Starting from 0 makes a texel that was skipped fail the comparison with 0.75.
        Faces out(4, 4, [](int, int, int, int) { return 0.0f; });
        PrecomputeContext context;
        PrecomputeFilterLookupTables(context, type, 8, 60.0f, kFixupNone);
        FilterCubeSurfaces(flat.faces, out.faces, 60.0f, type, true, 8.0f, kSpecularPowerAsGiven, kFixupNone, 0, 1.0f, context, nullptr);
        // The last index is the channel: channel 2 of the constant is 0.25 * 3 = 0.75. It comes
        // back only if the weighted sum is divided by the sum of its weights.
        for (int face = 0; face < 6; ++face)
            EXPECT_NEAR(0.75f, out.At(face, 1, 2, 2), 1e-4f) << type;
    }
    // A cone whose weights are all 0 has nothing to average: each texel
    // copies the source texel in its direction.
    Faces source(4, 4, [](int face, int u, int v, int) { return static_cast<float>(face * 16 + v * 4 + u); });
    Faces out(4, 4, [](int, int, int, int) { return -1.0f; });
    PrecomputeContext context;
    PrecomputeFilterLookupTables(context, kFilterCone, 4, 40.0f, kFixupNone);
    // The weights are cleared after the tables are built, since building them would fill them
    // again.
    std::fill(context.angleWeights.begin(), context.angleWeights.end(), 0.0f);
    FilterCubeSurfaces(source.faces, out.faces, 40.0f, kFilterCone, true, 1.0f, kSpecularPowerAsGiven, kFixupNone, 0, 1.0f, context, nullptr);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u)
            {
                float direction[3];
                TexelCoordToVect(face, static_cast<float>(u), static_cast<float>(v), 4, direction, kFixupNone);
                // The comparison is exact because a copied texel passes through no arithmetic.
                EXPECT_EQ(GetCubeMapTexelPtr(direction, source.faces)[0], out.At(face, u, v)) << face << " " << u << " " << v;
            }
}

TEST(CubemapFilter, AMipChainOfTheFilterAndTheHarmonicsOfAConstantCube)
{
    Faces source(8, 4, [](int, int, int, int c) { return c == 3 ? 1.0f : 0.5f; });
    std::vector<CImageSurface> chain(6 * 3);
    // The chain is stored level by level with six faces each, at level * 6 + face, and its sizes
    // are 8, 4 and 2.
    for (int level = 0; level < 3; ++level)
        for (int face = 0; face < 6; ++face)
            chain[level * 6 + face].Init(8 >> level, 8 >> level, 4);
    CubemapgenOptions options;
    options.m_FilterType = kFilterGaussian;
    // A level value of 0 leaves level 0 unfiltered. It makes no progress calls, which is why three
    // levels give 12 and not 18, but its texels must still be filled.
    options.m_LevelValue[0] = 0.0f;
    options.m_LevelValue[1] = 30.0f;
    options.m_LevelValue[2] = 60.0f;
    options.m_FixupType = kFixupPullLinear;
    options.m_FixupWidth = 1;
    int progressCalls = 0;
    // The count travels through the user pointer, so the callback captures nothing.
    options.m_ProgressCallback = [](float, void* user) { ++*static_cast<int*>(user); };
    options.m_ProgressUserData = &progressCalls;
    FilterCubeMapMipChain(source.faces, chain.data(), 3, options);
    EXPECT_EQ(12, progressCalls) << "six faces for each filtered level";
    for (int level = 0; level < 3; ++level)
        EXPECT_NEAR(0.5f, chain[level * 6 + 4].GetSurfaceTexelPtr(0, 0)[1], 1e-4f) << level;

    // Only band 0 survives for a constant: the irradiance is the constant.
    Faces irradiance(4, 4, [](int, int, int, int) { return 0.0f; });
    PrecomputeContext context;
    SHFilterCubeMap(source.faces, irradiance.faces, true, kFixupNone, context);
    for (int face = 0; face < 6; ++face)
        EXPECT_NEAR(0.5f, irradiance.At(face, 2, 1, 0), 1e-3f) << face;
    // Five bands hold 1 + 3 + 5 + 7 + 9 = 25 functions.
    double basis[25];
    const float z[3] = {0.0f, 0.0f, 1.0f};
    EvalSHBasis(z, basis);
    // Entry 0 is the constant sqrt(1 / (4 * pi)). Entries 1 to 3 form the next band: entry 2
    // follows z and is sqrt(3 / (4 * pi)) for the +Z direction, while entry 1 follows another axis
    // and vanishes.
    EXPECT_NEAR(0.2820948, basis[0], 1e-6);
    EXPECT_NEAR(0.4886025, basis[2], 1e-6);
    EXPECT_NEAR(0.0, basis[1], 1e-12);
}
