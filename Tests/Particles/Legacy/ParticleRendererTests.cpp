// The legacy particle renderer on the CPU: the texture sheet's frames, the
// sorted mode against std::stable_sort, and quads of each mode checked against
// corners worked out by hand (size limits, rotations, the sheet frame of a
// particle's life, modes outside the list).
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"

namespace
{
class ParticleRendererTest : public LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        emitter = &MakeEmitter<EllipsoidParticleEmitter>("drawn");
        emitter->m_Emit = false;
        renderer = &AddPartner<ParticleRenderer>(*emitter);
    }

    // Quads with an identity model-view and no size limit in effect.
    std::vector<LegacyParticleVertex> Quads(bool* built = nullptr, const Matrix4x4f& view = Matrix4x4f::identity)
    {
        std::vector<LegacyParticleVertex> vertices(emitter->GetParticleCount() * 4);
        const bool ok = renderer->BuildQuads(*emitter, view, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1000.0f, 0.0f, vertices.data());
        if (built != nullptr)
            *built = ok;
        return vertices;
    }

    void ExpectCorners(const LegacyParticleVertex* quad, const Vector3f (&corners)[4], const char* what)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(0.0f, Magnitude(quad[c].position - corners[c]), 1e-5f) << what << " corner " << c;
    }

    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
};
}  // namespace

// Frames run left to right, top row first: with 4 × 2 tiles frame 5 is
// (0.25, 0, 0.25, 0.5); 1 × 1 is no sheet; tile counts below 1 become 1.
TEST_F(ParticleRendererTest, SheetFramesRunLeftToRightTopRowFirst)
{
    renderer->SetUVAnimationXTile(4);
    renderer->SetUVAnimationYTile(2);
    ASSERT_EQ(8, renderer->GetNumUVFrames());
    const RectT<float>& frame = renderer->GetUVFrames()[5];
    EXPECT_EQ(0.25f, frame.x);
    EXPECT_EQ(0.0f, frame.y);
    EXPECT_EQ(0.25f, frame.width);
    EXPECT_EQ(0.5f, frame.height);
    EXPECT_EQ(0.5f, renderer->GetUVFrames()[0].y);
    renderer->SetUVAnimationXTile(-3);
    renderer->SetUVAnimationYTile(0);
    EXPECT_EQ(0, renderer->GetNumUVFrames());
    renderer->SetUVAnimationCycles(-2.0f);
    EXPECT_EQ(0.0f, renderer->GetUVAnimation().cycles);
}

// The sorted mode orders far to near (ascending view z) exactly as a stable
// sort of the keys does, equal keys keeping their order; NaN keys go last.
TEST_F(ParticleRendererTest, SortedOrderMatchesStableSort)
{
    ParticleArray& particles = emitter->GetParticles();
    std::vector<float> keys;
    Rand rand(7);
    for (int i = 0; i < 500; ++i)
    {
        // Few distinct depths, so many keys are equal and stability shows.
        const float z = -static_cast<float>(rand.Get() % 17);
        particles.push_back(MakeParticle(Vector3f(float(i), 0, z), Vector3f(0, 0, 0), 1.0f));
        keys.push_back(z);
    }
    std::vector<int> reference(keys.size());
    std::iota(reference.begin(), reference.end(), 0);
    std::stable_sort(reference.begin(), reference.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::vector<float> sortedKeys = keys;
    ParticleRenderer::SortParticlesByKey(particles, sortedKeys.data());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(float(reference[i]), particles[i].position.x) << i;
    EXPECT_TRUE(std::is_sorted(sortedKeys.begin(), sortedKeys.end()));

    std::vector<float> withNaN = {std::numeric_limits<float>::quiet_NaN(), -1.0f, -2.0f};
    particles.clear();
    for (int i = 0; i < 3; ++i)
        particles.push_back(MakeParticle(Vector3f(float(i), 0, 0), Vector3f(0, 0, 0), 1.0f));
    ParticleRenderer::SortParticlesByKey(particles, withNaN.data());
    EXPECT_EQ(2.0f, particles[0].position.x);
    EXPECT_EQ(1.0f, particles[1].position.x);
    EXPECT_EQ(0.0f, particles[2].position.x);
}

// Camera-facing quads of size 2 at the origin, unrotated and turned by π/2,
// with the corner order and texture coordinates of the sheet-less renderer;
// a size limit caps the half size.
TEST_F(ParticleRendererTest, BillboardCornersAndTextureCoordinates)
{
    emitter->GetParticles().push_back(MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f));
    Particle turned = MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f);
    turned.rotation = 3.14159265f / 2.0f;
    emitter->GetParticles().push_back(turned);
    std::vector<LegacyParticleVertex> v = Quads();
    const Vector3f flat[4] = {Vector3f(-1, 1, 0), Vector3f(1, 1, 0), Vector3f(1, -1, 0), Vector3f(-1, -1, 0)};
    ExpectCorners(&v[0], flat, "unrotated");
    const Vector3f quarter[4] = {Vector3f(1, 1, 0), Vector3f(1, -1, 0), Vector3f(-1, -1, 0), Vector3f(-1, 1, 0)};
    ExpectCorners(&v[4], quarter, "quarter turn");
    const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(us[c], v[c].u);
        EXPECT_EQ(vs[c], v[c].v);
        EXPECT_EQ(Vector3f(0, 0, 1), v[c].normal);
    }
    // An orthographic limit of 1 unit halves the quad.
    std::vector<LegacyParticleVertex> limited(8);
    renderer->BuildQuads(*emitter, Matrix4x4f::identity, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1.0f, 0.0f, limited.data());
    EXPECT_NEAR(-0.5f, limited[0].position.x, 1e-6f);
}

// Horizontal quads: size 2 unrotated is a 2 × 2 square in the XZ plane; a
// rotation of 0.001 makes a square of diagonal 2, and every later particle of
// the draw, rotation 0 included, takes the rotated form.
TEST_F(ParticleRendererTest, HorizontalQuadsCarryTheRotatedForm)
{
    renderer->m_StretchParticles = kParticleHorizontalQuad;
    emitter->GetParticles().push_back(MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f));
    Particle turned = MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f);
    turned.rotation = 0.001f;
    emitter->GetParticles().push_back(turned);
    emitter->GetParticles().push_back(MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f));
    std::vector<LegacyParticleVertex> v = Quads();
    const Vector3f square[4] = {Vector3f(-1, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, -1), Vector3f(-1, 0, -1)};
    ExpectCorners(&v[0], square, "unrotated");
    for (int quad = 1; quad < 3; ++quad)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(1.0f, Magnitude(v[quad * 4 + c].position), 1e-5f) << "quad " << quad;
    const Vector3f diamond[4] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 0, -1)};
    ExpectCorners(&v[8], diamond, "after a rotated particle");
}

// A sheet of 4 frames with 2 cycles at half a life shows frame (4 mod 4) = 0;
// a particle with no start energy (NaN life ratio) takes the first frame;
// render modes outside 0-5 draw nothing.
TEST_F(ParticleRendererTest, SheetFrameFollowsLifeAndBadInputStaysInRange)
{
    renderer->SetUVAnimationXTile(2);
    renderer->SetUVAnimationYTile(2);
    renderer->SetUVAnimationCycles(2.0f);
    Particle half = MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    half.startEnergy = 2.0f;
    Particle quarter = half;
    quarter.energy = 1.5f;  // t = 0.25: frame 2
    Particle lifeless = half;
    lifeless.energy = lifeless.startEnergy = 0.0f;
    emitter->GetParticles().push_back(half);
    emitter->GetParticles().push_back(quarter);
    emitter->GetParticles().push_back(lifeless);
    std::vector<LegacyParticleVertex> v = Quads();
    EXPECT_EQ(0.0f, v[3].u);  // frame 0: (0, 0.5)
    EXPECT_EQ(0.5f, v[3].v);
    EXPECT_EQ(0.0f, v[7].u);  // frame 2: (0, 0)
    EXPECT_EQ(0.0f, v[7].v);
    EXPECT_EQ(0.0f, v[11].u);
    EXPECT_EQ(0.5f, v[11].v);
    // Cycle counts whose frame count passes the int range, or NaN, still
    // pick a frame of the sheet (a stored file may hold any float).
    for (float cycles : {3.0e38f, -3.0e38f, 1.0e10f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        renderer->SetUVAnimationCycles(cycles);
        v = Quads();
        for (int vertex : {3, 7, 11})
        {
            EXPECT_TRUE(v[vertex].u == 0.0f || v[vertex].u == 0.5f) << cycles;
            EXPECT_TRUE(v[vertex].v == 0.0f || v[vertex].v == 0.5f) << cycles;
        }
    }
    for (int mode : {-1, 6, 1000})
    {
        renderer->m_StretchParticles = mode;
        bool built = true;
        Quads(&built);
        EXPECT_FALSE(built) << mode;
    }
}

// Stretched modes: zero velocity collapses the velocity-stretched quad to no
// area; screen stretch runs the quad ahead of the particle along its motion.
TEST_F(ParticleRendererTest, StretchedQuadsFollowTheVelocity)
{
    renderer->m_StretchParticles = kParticleVelocityStretch;
    const Matrix4x4f view = Matrix4x4f::identity;
    Particle still = MakeParticle(Vector3f(0, 0, -5), Vector3f(0, 0, 0), 1.0f, 1.0f);
    emitter->GetParticles().push_back(still);
    std::vector<LegacyParticleVertex> v = Quads(nullptr, view);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(v[0].position, v[c].position);

    renderer->m_StretchParticles = kParticleScreenStretch;
    renderer->m_LengthScale = 2.0f;
    emitter->GetParticles()[0].velocity = Vector3f(3, 0, 0);
    v = Quads(nullptr, view);
    // Ahead by the length scale × size = 2 along x; half the size on either side in y.
    EXPECT_NEAR(0.0f, v[0].position.x, 1e-5f);
    EXPECT_NEAR(2.0f, v[1].position.x, 1e-5f);
    EXPECT_NEAR(0.5f, v[0].position.y, 1e-5f);
    EXPECT_NEAR(-0.5f, v[3].position.y, 1e-5f);
}
