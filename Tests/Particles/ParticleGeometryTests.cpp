// The particle system renderer's quads and sort on the CPU: corner positions,
// texture coordinates and sheet frames by hand, the stretched quad's head,
// tail and degenerate cases, the size limit, and the in-place sort against
// std::stable_sort of the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
void ExpectNear3(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// Particles at the positions, size 2, no rotation, at rest; the temp data
// copies the start sizes and colours.
struct Quads
{
    ParticleSystemParticles particles;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<float> sheet;
    ParticleSystemParticlesTempData temp;
    ParticleSystemGeomConstInputData constants;
    ParticleSystemRendererData data;

    explicit Quads(const std::vector<Vector3f>& positions)
    {
        particles.array_resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            particles.position[i] = positions[i];
            particles.velocity[i] = particles.animatedVelocity[i] = Vector3f(0, 0, 0);
            particles.rotation[i] = 0.0f;
            particles.size[i] = 2.0f;
            particles.color[i] = ColorRGBA32(10, 20, 30, 40);
            particles.agePercent[i] = 0.0f;
        }
        colors.assign(positions.size(), ColorRGBA32(10, 20, 30, 40));
        sizes.assign(positions.size(), 2.0f);
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.particleCount = static_cast<int32_t>(positions.size());
        constants.SetMatrices(Matrix4x4f::identity, Matrix4x4f::identity);
        constants.SetTiles(1, 1);
        constants.m_MaxPlaneScale = 0.0f;
        constants.m_MaxOrthoSize = 10.0f;
    }

    std::vector<ParticleSystemVertex> Generate(int mode)
    {
        constants.SetSpansAndNormals(mode, data.m_NormalDirection);
        std::vector<ParticleSystemVertex> out(particles.array_size() * 4);
        EXPECT_TRUE(GenerateParticleGeometry(mode, out.data(), constants, data, particles, temp, 0, particles.array_size()));
        return out;
    }
};

TEST(ParticleGeometry, CameraFacingCornersAndTextureCoordinates)
{
    Quads q({Vector3f(0, 0, 0)});
    std::vector<ParticleSystemVertex> v = q.Generate(kRenderBillboard);
    const Vector3f corners[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        ExpectNear3(corners[k], v[k].position, "corner");
        EXPECT_FLOAT_EQ(uvs[k][0], v[k].uv[0]);
        EXPECT_FLOAT_EQ(uvs[k][1], v[k].uv[1]);
        EXPECT_EQ(10, v[k].color.r);
        EXPECT_EQ(30, v[k].color.b);
    }
    // Normal direction 1: the normal points at the camera, corner weight ~0.
    ExpectNear3(Vector3f(0, 0, 1), v[0].normal, "bent normal");

    q.particles.rotation[0] = 1.5707964f;
    v = q.Generate(kRenderBillboard);
    ExpectNear3(Vector3f(1, 1, 0), v[0].position, "rotated corner");

    // Normal direction 0: pure corner offsets weighted by 1/sqrt(2).
    q.particles.rotation[0] = 0.0f;
    q.data.m_NormalDirection = 0.0f;
    v = q.Generate(kRenderBillboard);
    ExpectNear3(Vector3f(-1, 1, 0) * 0.70710677f, v[0].normal, "corner normal");
}

TEST(ParticleGeometry, SizeLimitClampsTheWidthOnly)
{
    Quads q({Vector3f(0, 0, 0)});
    q.constants.m_MaxOrthoSize = 1.0f;
    std::vector<ParticleSystemVertex> v = q.Generate(kRenderBillboard);
    ExpectNear3(Vector3f(-0.5f, 0.5f, 0), v[0].position, "limited to 1");
    // A negative limit never clamps.
    q.constants.m_MaxOrthoSize = -1.0f;
    v = q.Generate(kRenderBillboard);
    ExpectNear3(Vector3f(-1, 1, 0), v[0].position, "negative limit");

    // Stretched: width 3 from the limit, length from the start size 10.
    q.sizes[0] = 10.0f;
    q.constants.m_MaxOrthoSize = 3.0f;
    q.particles.velocity[0] = Vector3f(1, 0, 0);
    q.particles.position[0] = Vector3f(0, 0, -5);
    q.data.m_LengthScale = 2.0f;
    v = q.Generate(kRenderStretched);
    EXPECT_NEAR(20.0f, Magnitude(v[1].position - v[0].position), 1e-4f) << "head to tail";
    EXPECT_NEAR(3.0f, Magnitude(v[3].position - v[0].position), 1e-4f) << "width";
}

TEST(ParticleGeometry, SheetFramesAndTheUnwrappedNextFrame)
{
    struct Case
    {
        float value;
        float uMin, uMax, vMin, vMax, nextUMin, nextVMin, blend;
    };
    const Case cases[] = {
        {0.3f, 0.5f, 0.75f, 0.5f, 1.0f, 0.75f, 0.5f, 0.4f},
        // The last of 8 frames: the next one addresses the row below the sheet.
        {7.5f / 8.0f, 0.75f, 1.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Quads q({Vector3f(0, 0, 0)});
        q.constants.SetTiles(4, 2);
        q.sheet.assign(1, c.value);
        q.temp.sheetIndex = q.sheet.data();
        q.constants.m_UsesSheetIndex = true;
        const std::vector<ParticleSystemVertex> v = q.Generate(kRenderBillboard);
        EXPECT_FLOAT_EQ(c.uMin, v[0].uv[0]) << c.value;
        EXPECT_FLOAT_EQ(c.vMax, v[0].uv[1]) << c.value;
        EXPECT_FLOAT_EQ(c.uMax, v[2].uv[0]) << c.value;
        EXPECT_FLOAT_EQ(c.vMin, v[2].uv[1]) << c.value;
        EXPECT_FLOAT_EQ(c.nextUMin, v[3].nextFrame[0]) << c.value;
        EXPECT_FLOAT_EQ(c.nextVMin, v[3].nextFrame[1]) << c.value;
        EXPECT_NEAR(c.blend, v[0].nextFrame[2], 1e-5f) << c.value;
    }
    // Hostile sheet values (NaN, huge) stay inside the sheet's frame range.
    for (float hostile : {std::nanf(""), 1e30f, -5.0f})
    {
        Quads q({Vector3f(0, 0, 0)});
        q.constants.SetTiles(4, 2);
        q.sheet.assign(1, hostile);
        q.temp.sheetIndex = q.sheet.data();
        q.constants.m_UsesSheetIndex = true;
        const std::vector<ParticleSystemVertex> v = q.Generate(kRenderBillboard);
        EXPECT_TRUE(std::isfinite(v[0].uv[0]) && v[0].uv[0] >= 0.0f && v[0].uv[0] <= 1.0f) << hostile;
    }
}

TEST(ParticleGeometry, StretchedAndFlatQuads)
{
    // At rest: a size x size square about the particle, head equal to tail.
    Quads q({Vector3f(0, 0, -5)});
    std::vector<ParticleSystemVertex> v = q.Generate(kRenderStretched);
    ExpectNear3(Vector3f(1, 0, -5), v[0].position, "head + side");
    ExpectNear3(Vector3f(1, 0, -5), v[1].position, "tail + side");
    ExpectNear3(Vector3f(-1, 0, -5), v[2].position, "tail - side");

    // Moving straight at the camera: head, tail and eye on one line, zero width.
    q.particles.velocity[0] = Vector3f(0, 0, 1);
    v = q.Generate(kRenderStretched);
    ExpectNear3(v[0].position, v[3].position, "degenerate side");
    ExpectNear3(Vector3f(0, 0, -9), v[1].position, "tail 4 back along the motion");

    // Horizontal billboard of size 2: a square of side sqrt(2) in the XZ plane.
    Quads h({Vector3f(0, 0, 0)});
    v = h.Generate(kRenderHorizontalBillboard);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(0.0f, v[k].position.y, 1e-6f);
    EXPECT_NEAR(1.4142135f, Magnitude(v[1].position - v[0].position), 1e-5f);
    EXPECT_NEAR(1.4142135f, Magnitude(v[2].position - v[1].position), 1e-5f);

    // Unknown render modes write nothing.
    std::vector<ParticleSystemVertex> out(4);
    for (int mode : {int(kRenderMesh), 5, -1})
        EXPECT_FALSE(GenerateParticleGeometry(mode, out.data(), h.constants, h.data, h.particles, h.temp, 0, 1)) << mode;
}

// Depths along -z under the identity view, and ages.
void FillDepths(ParticleSystemParticles& p, const std::vector<float>& z, const std::vector<float>& ages)
{
    p.array_resize(z.size());
    for (size_t i = 0; i < z.size(); ++i)
    {
        p.position[i] = Vector3f(0, 0, z[i]);
        p.velocity[i] = p.animatedVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = 0.0f;
        p.size[i] = static_cast<float>(i);  // marks the particle's original slot
        p.color[i] = ColorRGBA32(0, 0, 0, 255);
        p.randomSeed[i] = static_cast<uint32_t>(i);
        p.agePercent[i] = ages[i];
        p.invStartLifetime[i] = 1.0f;
    }
}

std::vector<float> DrawOrder(const ParticleSystemParticles& p)
{
    std::vector<float> marks;
    for (size_t i = 0; i < p.array_size(); ++i)
        marks.push_back(p.size[i]);
    return marks;
}

TEST(ParticleSorting, DistanceAndAgeOrders)
{
    ParticleSystemParticles p;
    FillDepths(p, {-5, -1, -3}, {10, 90, 50});
    Sort(Matrix4x4f::identity, p, kSortByDistance, nullptr, false);
    EXPECT_EQ((std::vector<float>{0, 2, 1}), DrawOrder(p)) << "farthest first";

    FillDepths(p, {-5, -1, -3}, {10, 90, 50});
    Sort(Matrix4x4f::identity, p, kSortOldestOnTop, nullptr, false);
    EXPECT_EQ((std::vector<float>{0, 2, 1}), DrawOrder(p)) << "youngest first";
    FillDepths(p, {-5, -1, -3}, {10, 90, 50});
    Sort(Matrix4x4f::identity, p, kSortYoungestOnTop, nullptr, false);
    EXPECT_EQ((std::vector<float>{1, 2, 0}), DrawOrder(p)) << "oldest first";

    // On and behind the plane: after every particle in front.
    FillDepths(p, {0, 2, -1}, {0, 0, 0});
    Sort(Matrix4x4f::identity, p, kSortByDistance, nullptr, false);
    EXPECT_EQ(2.0f, DrawOrder(p)[0]);

    // Stored mode 5 and mode 0 keep storage order; empty arrays are fine.
    for (int mode : {0, 5})
    {
        FillDepths(p, {-1, -5, -3}, {0, 0, 0});
        Sort(Matrix4x4f::identity, p, mode, nullptr, false);
        EXPECT_EQ((std::vector<float>{0, 1, 2}), DrawOrder(p)) << mode;
    }
    ParticleSystemParticles empty;
    Sort(Matrix4x4f::identity, empty, kSortByDistance, nullptr, false);
    EXPECT_EQ(0u, empty.array_size());

    // A view turned half a turn and moved (a camera at z = 10 looking back
    // at the origin, or a local space turned in front of one): the order
    // follows the view-space depth the matrix itself gives, farthest first.
    Matrix4x4f cameraToWorld, worldToCamera, flipZ = Matrix4x4f::identity;
    cameraToWorld.SetTR(Vector3f(0, 0, 10), Quaternionf(0, 1, 0, 0));
    InvertMatrix4x4_General3D(cameraToWorld.GetPtr(), worldToCamera.GetPtr());
    // View space looks down its -z.
    flipZ[10] = -1.0f;
    const Matrix4x4f view = flipZ * worldToCamera;
    FillDepths(p, {-8, 3, -2, 6, 0}, {0, 0, 0, 0, 0});
    std::vector<std::pair<float, float>> byDepth;
    for (size_t i = 0; i < p.array_size(); ++i)
        byDepth.push_back({view.MultiplyPoint3(p.position[i]).z, float(i)});
    std::stable_sort(byDepth.begin(), byDepth.end());
    std::vector<float> expected;
    for (const auto& entry : byDepth)
        expected.push_back(entry.second);
    Sort(view, p, kSortByDistance, nullptr, false);
    EXPECT_EQ(expected, DrawOrder(p)) << "by the view-space depth";
}

TEST(ParticleSorting, MatchesStableSortOnBothSidesOfTheStackLimitAndMovesTempData)
{
    std::mt19937 random(106);
    for (size_t count : {size_t(248), size_t(249), size_t(5000)})
    {
        std::vector<float> z(count), ages(count, 0.0f);
        // Distinct depths, so the draw order is fully defined.
        for (size_t i = 0; i < count; ++i)
            z[i] = -1.0f - static_cast<float>(i) * 0.25f;
        std::shuffle(z.begin(), z.end(), random);
        ParticleSystemParticles p;
        FillDepths(p, z, ages);
        std::vector<ColorRGBA32> colors(count);
        std::vector<float> sizes(count);
        for (size_t i = 0; i < count; ++i)
        {
            colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 0, 255);
            sizes[i] = static_cast<float>(i);
        }
        ParticleSystemParticlesTempData temp;
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.particleCount = static_cast<int32_t>(count);
        Sort(Matrix4x4f::identity, p, kSortByDistance, &temp, true);

        std::vector<size_t> expected(count);
        for (size_t i = 0; i < count; ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return z[a] < z[b]; });
        for (size_t k = 0; k < count; ++k)
        {
            ASSERT_EQ(static_cast<float>(expected[k]), p.size[k]) << count << " at " << k;
            ASSERT_EQ(static_cast<float>(expected[k]), sizes[k]) << "temp size moved along";
            ASSERT_EQ(uint8_t(expected[k]), colors[k].r) << "temp colour moved along";
            ASSERT_EQ(z[expected[k]], p.position[k].z);
        }
    }
}
}  // namespace
