// The particle system renderer drawn by a camera's real render loop on both
// GL devices off screen (Mesa) with the built-in sprite shader over a white
// texture, so that the particles' colours reach the pixels; read back and
// held against a reference rasterised here from the hand-placed squares: each
// particle an opaque square of its size about its position, turned clockwise
// by its rotation, later squares covering earlier ones in the order the sort
// mode gives. The other render modes, mesh particles, renderer-less child
// systems and batches of several renderers are held against the polygons of
// the shared reference (Tests/Particles/Support), their corners computed here
// from the particles' state.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Shading/Material.h"
#include "Tests/Particles/Support/ParticleReference.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tools/ParticleDump/ParticleScene.h"

void InitializeModule_ParticleSystem();

namespace
{
const int kTarget = 64;

struct Placed
{
    Vector3f position;
    float size;
    float rotation;
    ColorRGBA32 color;
};

// Stored order: the near yellow square before the far blue one it overlaps,
// so only a depth sort draws yellow on top.
const Placed kParticles[] = {
    {Vector3f(-14, 12, 0), 10, 0.0f, ColorRGBA32(255, 0, 0, 255)},
    {Vector3f(12, -12, 1), 14, 0.5f, ColorRGBA32(0, 255, 0, 255)},
    {Vector3f(3, 3, 2), 10, 0.0f, ColorRGBA32(255, 255, 0, 255)},
    {Vector3f(0, 0, 5), 14, 0.0f, ColorRGBA32(0, 0, 255, 255)},
    {Vector3f(-12, -12, 3), 12, 0.785398f, ColorRGBA32(255, 0, 255, 255)},
};

class ParticleRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        InitializeModule_ParticleSystem();
        Shader* shader = LoadShaderFile(BuiltinShaderPath("Sprites-Default.shader"), "Sprites/Default");
        ASSERT_NE(nullptr, shader);
        m_Material = &MakeTintedMaterial(*shader, ColorRGBAf(1, 1, 1, 1));
        // One unit a pixel: the orthographic view spans 64 units.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kTarget / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kTarget, kTarget);
    }

    ParticleSystemRenderer& MakeSystem()
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(gameObject, kParticleSystemClassID, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        system->Stop();
        // World space, so positions are drawn as given.
        system->SetSimulationSpace(1);
        std::vector<ParticleSystemParticle> records;
        for (const Placed& p : kParticles)
        {
            ParticleSystemParticle r;
            std::memset(&r, 0, sizeof(r));
            r.position = p.position;
            r.size = p.size;
            r.rotation = p.rotation;
            r.color = p.color;
            r.lifetime = r.startLifetime = 100.0f;
            r.axisOfRotation = Vector3f(0, 0, 1);
            records.push_back(r);
        }
        system->SetParticlesExternal(records.data(), static_cast<int>(records.size()));
        ParticleSystemRenderer* renderer = system->GetRenderer();
        if (renderer == nullptr)
            renderer = static_cast<ParticleSystemRenderer*>(AddComponent(gameObject, kParticleSystemRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        renderer->Update(AABB(Vector3f(0, 0, 0), Vector3f(30, 30, 10)));
        renderer->UpdateRenderer();
        return *renderer;
    }

    struct Spec
    {
        Vector3f position;
        float size;
        float rotation;
        ColorRGBA32 color;
        Vector3f velocity = Vector3f(0, 0, 0);
        Vector3f axis = Vector3f(0, 0, 1);
        uint32_t seed = 0;
    };

    // A stopped system holding these particles, in world space unless
    // localSpace, at the position under the parent when given, with a
    // renderer of its own unless not, whose bounds are centred at boundsZ
    // in depth (the transparent queue draws the farthest first).
    ParticleSystem& MakeParticles(const std::vector<Spec>& specs, bool localSpace = false, ParticleSystem* parent = nullptr, bool ownRenderer = true,
                                  const Vector3f& position = Vector3f(0, 0, 0), float boundsZ = 0.0f)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        if (parent != nullptr)
            QueryTransform(gameObject)->SetParent(QueryTransform(parent->GetGameObject()));
        QueryTransform(gameObject)->SetPosition(position);
        std::string error;
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(gameObject, kParticleSystemClassID, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        system->Stop();
        system->SetSimulationSpace(localSpace ? 0 : 1);
        system->TransformChanged();
        std::vector<ParticleSystemParticle> records;
        for (const Spec& p : specs)
        {
            ParticleSystemParticle r;
            std::memset(&r, 0, sizeof(r));
            r.position = p.position;
            r.velocity = p.velocity;
            r.size = p.size;
            r.rotation = p.rotation;
            r.color = p.color;
            r.axisOfRotation = p.axis;
            r.randomSeed = p.seed;
            r.lifetime = r.startLifetime = 100.0f;
            records.push_back(r);
        }
        system->SetParticlesExternal(records.data(), static_cast<int>(records.size()));
        ParticleSystemRenderer* renderer = system->GetRenderer();
        if (!ownRenderer)
        {
            DestroyObjectHighLevel(renderer);
            return *system;
        }
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        renderer->Update(AABB(Vector3f(0, 0, boundsZ) - position, Vector3f(40, 40, 1)));
        renderer->UpdateRenderer();
        return *system;
    }

    // One camera's frame against the reference, within one step a channel.
    void ExpectPicture(Camera& camera, const particletest::ReferenceImage& reference, const std::string& what, int minimumCovered = 50)
    {
        const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
        std::string report;
        EXPECT_EQ(0, particletest::CountMismatches(reference, pixels, 1, report)) << what << report;
        EXPECT_GT(reference.CountCovered(), minimumCovered) << what << ": the reference draws what is checked";
    }

    // World x and y to the front camera's pixels, one unit a pixel.
    static Vector2f Front(const Vector3f& p) { return Vector2f(p.x + kTarget / 2, p.y + kTarget / 2); }

    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

// A camera-facing particle: a square of side size about the centre, turned
// clockwise by the rotation.
void SquareCorners(const Vector2f& centre, float size, float rotation, Vector2f out[4])
{
    const float h = size * 0.5f, c = std::cos(rotation), s = std::sin(rotation);
    const Vector2f offsets[4] = {Vector2f(-h, h), Vector2f(h, h), Vector2f(h, -h), Vector2f(-h, -h)};
    for (int k = 0; k < 4; ++k)
        out[k] = Vector2f(centre.x + offsets[k].x * c + offsets[k].y * s, centre.y - offsets[k].x * s + offsets[k].y * c);
}

// Horizontal and vertical particles: corners half the size from the
// centre, the first at the upper left turned clockwise by the rotation (a
// square of side size / sqrt(2), edges along the axes at rotation 0).
void DiamondCorners(const Vector2f& centre, float size, float rotation, Vector2f out[4])
{
    const float halfDiagonal = size * 0.5f;
    for (int k = 0; k < 4; ++k)
    {
        const float a = rotation + 0.7853981f + 1.5707964f * float(k);
        out[k] = Vector2f(centre.x - halfDiagonal * std::cos(a), centre.y + halfDiagonal * std::sin(a));
    }
}

struct Expectation
{
    bool checked;  // pixels within a pixel of a square's edge are left out
    GLRenderPixel color;
};

// The reference: squares in draw order, the last covering a pixel centre wins.
Expectation Reference(int px, int py, const std::vector<int>& order)
{
    const float x = px + 0.5f - kTarget / 2, y = py + 0.5f - kTarget / 2;
    Expectation e{true, {0, 0, 0}};
    for (int index : order)
    {
        const Placed& p = kParticles[index];
        // Undo the clockwise turn: rotate the offset counter-clockwise.
        const float dx = x - p.position.x, dy = y - p.position.y;
        const float c = std::cos(p.rotation), s = std::sin(p.rotation);
        const float u = dx * c - dy * s, v = dx * s + dy * c;
        const float inside = std::max(std::fabs(u), std::fabs(v)) - p.size * 0.5f;
        if (std::fabs(inside) < 1.0f)
            e.checked = false;
        if (inside < 0.0f)
            e.color = GLRenderPixel{p.color.r, p.color.g, p.color.b};
    }
    return e;
}

TEST_P(ParticleRenderGLTest, BillboardsMatchHandRasterisedSquaresInBothDrawOrders)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    struct Case
    {
        int sortMode;
        std::vector<int> order;
    };
    // Depth from the camera at z = -10: blue (5) is farthest, then the
    // magenta (3), yellow (2), green (1) and red (0) squares.
    const Case cases[] = {{kSortNone, {0, 1, 2, 3, 4}}, {kSortByDistance, {3, 4, 2, 1, 0}}};
    for (const Case& c : cases)
    {
        renderer.SetSortMode(c.sortMode);
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        ASSERT_EQ(size_t(kTarget * kTarget), pixels.size());
        EXPECT_EQ(1, renderer.GetLastDrawCalls()) << "one chunk";
        int wrong = 0, covered = 0;
        for (int py = 0; py < kTarget; ++py)
            for (int px = 0; px < kTarget; ++px)
            {
                const Expectation e = Reference(px, py, c.order);
                if (!e.checked)
                    continue;
                const GLRenderPixel& p = pixels[size_t(py) * kTarget + px];
                covered += e.color.r != 0 || e.color.g != 0 || e.color.b != 0;
                if (std::abs(p.r - e.color.r) > 1 || std::abs(p.g - e.color.g) > 1 || std::abs(p.b - e.color.b) > 1)
                {
                    if (wrong < 5)
                        ADD_FAILURE() << "sort " << c.sortMode << " pixel " << px << "," << py << ": " << p.r << " " << p.g << " " << p.b
                                      << " expected " << e.color.r << " " << e.color.g << " " << e.color.b;
                    ++wrong;
                }
            }
        EXPECT_EQ(0, wrong) << "sort mode " << c.sortMode;
        EXPECT_GT(covered, 400) << "the squares cover what the reference draws";
    }
}

TEST_P(ParticleRenderGLTest, UnknownRenderModesDrawNothing)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    for (int mode : {int(kRenderMesh), 7, -3})
    {
        renderer.SetRenderMode(mode);
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        EXPECT_EQ(0, renderer.GetLastDrawCalls()) << mode;
        int lit = 0;
        for (const GLRenderPixel& p : pixels)
            lit += p.r != 0 || p.g != 0 || p.b != 0;
        EXPECT_EQ(0, lit) << "mode " << mode << " draws no unwritten chunk";
    }
}

TEST_P(ParticleRenderGLTest, ChunksOf5333AndTheStoredSettingsChecked)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    ParticleSystem& system = *static_cast<ParticleSystem*>(renderer.GetGameObject().QueryComponentImplementation(kParticleSystemClassID));
    struct Case
    {
        int count;
        int drawCalls;
    };
    const Case cases[] = {{5333, 1}, {5334, 2}, {12000, 3}};
    for (const Case& c : cases)
    {
        // One small square a particle over the middle of the view.
        std::vector<ParticleSystemParticle> records(size_t(c.count));
        for (int i = 0; i < c.count; ++i)
        {
            ParticleSystemParticle& r = records[size_t(i)];
            std::memset(&r, 0, sizeof(r));
            r.position = Vector3f(float(i % 40) - 20.0f, float(i / 40 % 40) - 20.0f, 0.0f);
            r.size = 0.5f;
            r.color = ColorRGBA32(255, 255, 255, 255);
            r.lifetime = r.startLifetime = 100.0f;
        }
        system.SetParticlesExternal(records.data(), c.count);
        ASSERT_EQ(c.count, system.GetParticleCount());
        Render(*m_Camera, *m_Target);
        EXPECT_EQ(c.drawCalls, renderer.GetLastDrawCalls()) << c.count << " particles";
    }

    struct Setting
    {
        float maxSize, normal, expectedMaxSize, expectedNormal;
    };
    const Setting settings[] = {{-1.0f, 1.7f, 0.0f, 1.0f}, {std::nanf(""), -0.2f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.3f, 0.5f}};
    for (const Setting& s : settings)
    {
        renderer.SetMaxParticleSize(s.maxSize);
        renderer.SetNormalDirection(s.normal);
        renderer.CheckConsistency();
        EXPECT_EQ(s.expectedMaxSize, renderer.GetData().m_MaxParticleSize);
        EXPECT_EQ(s.expectedNormal, renderer.GetData().m_NormalDirection);
    }
    renderer.Reset();
    EXPECT_EQ(0.5f, renderer.GetData().m_MaxParticleSize);
    EXPECT_EQ(2.0f, renderer.GetData().m_LengthScale);
    EXPECT_EQ(1.0f, renderer.GetData().m_NormalDirection);
    EXPECT_TRUE(renderer.AllowsBatching());
    renderer.SetRenderMode(kRenderMesh);
    EXPECT_FALSE(renderer.AllowsBatching());
}


TEST_P(ParticleRenderGLTest, StretchedHorizontalAndVerticalQuadsMatchTheirHandCorners)
{
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    // Stretched, seen from the front: a head-to-tail rectangle of the size's
    // width and size x length scale (2) long, back along the velocity. A
    // particle at rest has its tail on its head: a quad of no area.
    {
        const std::vector<Spec> specs = {{Vector3f(10, 10, 0), 6, 0, red, Vector3f(3, 0, 0)},
                                         {Vector3f(-5, -8, 0), 4, 0, green, Vector3f(0, -2, 0)},
                                         {Vector3f(-15, 15, 0), 8, 0, blue, Vector3f(0, 0, 0)}};
        ParticleSystem& system = MakeParticles(specs);
        system.GetRenderer()->SetRenderMode(kRenderStretched);
        particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
        for (const Spec& p : specs)
        {
            const float speed = Magnitude(p.velocity);
            const Vector2f head = Front(p.position);
            const Vector2f along = speed > 0 ? Vector2f(p.velocity.x / speed, p.velocity.y / speed) : Vector2f(1, 0);
            const Vector2f side(-along.y * p.size * 0.5f, along.x * p.size * 0.5f);
            const Vector2f tail = head - along * (speed > 0 ? p.size * 2.0f : 0.0f);
            const Vector2f corners[4] = {head + side, tail + side, tail - side, head - side};
            reference.FillPolygon(corners, 4, p.color);
        }
        ExpectPicture(*m_Camera, reference, "stretched");
        DestroyGameObjectHierarchy(system.GetGameObject());
    }
    // Vertical from the front and horizontal from above: squares of side
    // size / sqrt(2), upright in x-y and flat in x-z.
    struct Case
    {
        int mode;
        bool fromAbove;
    };
    for (const Case& c : {Case{kRenderVerticalBillboard, false}, Case{kRenderHorizontalBillboard, true}})
    {
        const std::vector<Spec> specs = {{Vector3f(-10, 0, 8), 20, 0.0f, red}, {Vector3f(12, 0, -10), 16, 0.5f, green},
                                         {Vector3f(8, 0, 12), 14, -0.3f, blue}};
        std::vector<Spec> placed = specs;
        if (!c.fromAbove)
            for (Spec& p : placed)
                p.position = Vector3f(p.position.x, p.position.z, 0);
        ParticleSystem& system = MakeParticles(placed);
        system.GetRenderer()->SetRenderMode(c.mode);
        Camera* camera = m_Camera;
        if (c.fromAbove)
        {
            // Looking down from above, world +z up the picture.
            camera = &MakeCamera(Vector3f(0, 10, 0));
            QueryTransform(camera->GetGameObject())->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(kTarget / 2);
            camera->SetClearFlags(2);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
            system.GetRenderer()->Update(AABB(Vector3f(0, 0, 0), Vector3f(40, 1, 40)));
        }
        particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
        for (const Spec& p : specs)
        {
            Vector2f corners[4];
            DiamondCorners(Vector2f(p.position.x + kTarget / 2, p.position.z + kTarget / 2), p.size, p.rotation, corners);
            reference.FillPolygon(corners, 4, p.color);
        }
        ExpectPicture(*camera, reference, c.fromAbove ? "horizontal" : "vertical");
        if (c.fromAbove)
            camera->SetEnabled(false);
        DestroyGameObjectHierarchy(system.GetGameObject());
    }
}

TEST_P(ParticleRenderGLTest, MeshParticlesMatchHandTransformedMeshes)
{
    // A square of two triangles and a right triangle, both white: the picture
    // shows the particles' colours. Meshes are chosen by each particle's seed.
    ParticleMeshSpec square, triangle;
    square.positions = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)};
    square.indices = {0, 1, 2, 0, 2, 3};
    triangle.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    triangle.indices = {0, 1, 2};
    std::string error;
    Mesh* meshes[2] = {MakeParticleMesh(square, error), MakeParticleMesh(triangle, error)};
    ASSERT_NE(nullptr, meshes[0]) << error;
    ASSERT_NE(nullptr, meshes[1]) << error;
    Track(meshes[0]->GetInstanceID());
    Track(meshes[1]->GetInstanceID());

    std::vector<Spec> specs;
    const ColorRGBA32 colors[] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                  ColorRGBA32(255, 255, 0, 255), ColorRGBA32(255, 0, 255, 255), ColorRGBA32(0, 255, 255, 255)};
    for (int i = 0; i < 6; ++i)
    {
        Spec p{Vector3f(-20.0f + 14.0f * float(i % 3), i < 3 ? 12.0f : -10.0f, 0), 9.0f + float(i), 0.4f * float(i), colors[i]};
        // About the view axis, except one about +x by 0 (no turn) and one
        // whose zero axis turns about +y, seen edge-on as a line of no area.
        p.axis = i == 4 ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
        if (i == 4)
            p.rotation = 0.0f;
        p.seed = 1000u + uint32_t(i) * 7919u;
        specs.push_back(p);
    }
    specs.push_back(Spec{Vector3f(20, -20, 0), 10, 3.1415927f, ColorRGBA32(255, 255, 255, 255)});
    specs.back().axis = Vector3f(0, 0, 0);
    ParticleSystem& system = MakeParticles(specs);
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kRenderMesh);
    renderer.SetMesh(0, PPtr<Mesh>(meshes[0]));
    renderer.SetMesh(1, PPtr<Mesh>(meshes[1]));

    particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
    int used[2] = {0, 0};
    for (const Spec& p : specs)
    {
        // The mesh whose slot of [0, 1] holds the particle's random value.
        const float r = Random01(p.seed + kParticleMeshSelectionSeedOffset);
        const int chosen = r <= 0.5f ? 0 : 1;
        ++used[chosen];
        const ParticleMeshSpec& mesh = chosen == 0 ? square : triangle;
        const float length = Magnitude(p.axis);
        const Vector3f axis = length > 1e-5f ? p.axis / length : Vector3f(0, 1, 0);
        std::vector<Vector2f> corners;
        for (const Vector3f& v : mesh.positions)
        {
            // Rodrigues' rotation of the scaled vertex.
            const Vector3f q = v * p.size;
            const float c = std::cos(p.rotation), s = std::sin(p.rotation);
            const Vector3f turned = q * c + Cross(axis, q) * s + axis * (Dot(axis, q) * (1.0f - c));
            corners.push_back(Front(p.position + turned));
        }
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
            reference.FillTriangle(corners[mesh.indices[t]], corners[mesh.indices[t + 1]], corners[mesh.indices[t + 2]], p.color);
    }
    EXPECT_GT(used[0], 0);
    EXPECT_GT(used[1], 0) << "both meshes appear";
    ParticleSystemRenderer::GetRenderStats().Reset();
    ExpectPicture(*m_Camera, reference, "mesh particles", 200);
    EXPECT_EQ(1, renderer.GetLastDrawCalls()) << "one chunk";
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(specs.size())}, ParticleSystemRenderer::GetRenderStats().particlesPerDraw);

    // Without a usable first mesh nothing is drawn.
    renderer.SetMesh(0, PPtr<Mesh>());
    renderer.SetMesh(1, PPtr<Mesh>());
    ExpectPicture(*m_Camera, particletest::ReferenceImage(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255)), "no mesh", -1);
    EXPECT_EQ(0, renderer.GetLastDrawCalls());
}

TEST_P(ParticleRenderGLTest, RendererLessChildrenAreDrawnInTheWorldWithTheirRoot)
{
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);
    // The root has no particles; a local-space child at (10, 5) with two, a
    // world-space child with one, and a child with a renderer of its own
    // (drawn by that renderer only).
    ParticleSystem& root = MakeParticles({});
    MakeParticles({{Vector3f(0, 0, 0), 14, 0, red}, {Vector3f(-22, 0, 0), 12, 0.5f, green}}, true, &root, false, Vector3f(10, 5, 0));
    MakeParticles({{Vector3f(-10, -15, 0), 16, 0.3f, blue}}, false, &root, false);
    MakeParticles({{Vector3f(17, -17, 0), 10, 0, white}}, false, &root, true);
    root.GetRenderer()->Update(AABB(Vector3f(0, 0, 0), Vector3f(40, 40, 1)));

    particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
    const Spec drawn[] = {{Vector3f(10, 5, 0), 14, 0, red}, {Vector3f(-12, 5, 0), 12, 0.5f, green}, {Vector3f(-10, -15, 0), 16, 0.3f, blue},
                          {Vector3f(17, -17, 0), 10, 0, white}};
    for (const Spec& p : drawn)
    {
        Vector2f corners[4];
        SquareCorners(Front(p.position), p.size, p.rotation, corners);
        reference.FillPolygon(corners, 4, p.color);
    }
    ParticleSystemRenderer::GetRenderStats().Reset();
    ExpectPicture(*m_Camera, reference, "children");
    uint32_t drawnParticles = 0;
    for (uint32_t n : ParticleSystemRenderer::GetRenderStats().particlesPerDraw)
        drawnParticles += n;
    EXPECT_EQ(4u, drawnParticles) << "the child with its own renderer is not drawn twice";
}

TEST_P(ParticleRenderGLTest, RenderersSharingAPassAreBatched)
{
    // Three renderers sharing the material, the middle one in an unknown
    // mode: one draw of the other two, which takes no share for it.
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const std::vector<Spec> far = {{Vector3f(-15, 12, 0), 14, 0, red}, {Vector3f(-15, -12, 0), 14, 0.2f, red}};
    const std::vector<Spec> unknown = {{Vector3f(0, 0, 0), 12, 0, blue}};
    const std::vector<Spec> near = {{Vector3f(15, 12, 0), 14, 0, green}, {Vector3f(15, -12, 0), 14, 0.6f, green}};
    MakeParticles(far, false, nullptr, true, Vector3f(0, 0, 0), 3.0f);
    MakeParticles(unknown, false, nullptr, true, Vector3f(0, 0, 0), 2.0f).GetRenderer()->SetRenderMode(9);
    MakeParticles(near, false, nullptr, true, Vector3f(0, 0, 0), 1.0f);
    particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
    for (const std::vector<Spec>* group : {&far, &near})
        for (const Spec& p : *group)
        {
            Vector2f corners[4];
            SquareCorners(Front(p.position), p.size, p.rotation, corners);
            reference.FillPolygon(corners, 4, p.color);
        }
    ParticleSystemRenderer::GetRenderStats().Reset();
    ExpectPicture(*m_Camera, reference, "batch");
    EXPECT_EQ(std::vector<uint32_t>{4}, ParticleSystemRenderer::GetRenderStats().particlesPerDraw);
    EXPECT_EQ(std::vector<uint32_t>{2}, ParticleSystemRenderer::GetRenderStats().systemsPerDraw);
}

TEST_P(ParticleRenderGLTest, BatchesHoldAtMost5333Particles)
{
    // Systems of 3000, 2000, 1000 and 6000 particles, drawn farthest first in
    // that order: {3000, 2000}, {1000}, then the 6000 alone in chunks of
    // 5333 and 667.
    const int counts[] = {3000, 2000, 1000, 6000};
    for (int k = 0; k < 4; ++k)
    {
        std::vector<Spec> specs(size_t(counts[k]), Spec{Vector3f(0, 0, 0), 0.5f, 0, ColorRGBA32(255, 255, 255, 255)});
        for (int i = 0; i < counts[k]; ++i)
            specs[size_t(i)].position = Vector3f(float(i % 50) - 25.0f, float(i / 50 % 50) - 25.0f, 0);
        MakeParticles(specs, false, nullptr, true, Vector3f(0, 0, 0), 4.0f - float(k));
    }
    ParticleSystemRenderer::GetRenderStats().Reset();
    Render(*m_Camera, *m_Target);
    const ParticleRenderStats& stats = ParticleSystemRenderer::GetRenderStats();
    EXPECT_EQ((std::vector<uint32_t>{5000, 1000, 5333, 667}), stats.particlesPerDraw);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 1, 1}), stats.systemsPerDraw);
}

TEST_P(ParticleRenderGLTest, LocalSpaceSystemsSortInTheWorld)
{
    // Turned half a turn about +y, the system's local +z points at the
    // camera: the particle at local z = 5 is the nearest and drawn last.
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    ParticleSystem& system = MakeParticles({{Vector3f(3, 3, 5), 20, 0, red}, {Vector3f(-3, -3, -5), 20, 0, blue}}, true);
    QueryTransform(system.GetGameObject())->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f));
    system.TransformChanged();
    system.GetRenderer()->SetSortMode(kSortByDistance);
    particletest::ReferenceImage reference(kTarget, kTarget, ColorRGBA32(0, 0, 0, 255));
    Vector2f corners[4];
    // World positions: x turns to -x, z to -z.
    SquareCorners(Front(Vector3f(3, -3, 5)), 20, 0, corners);
    reference.FillPolygon(corners, 4, blue);
    SquareCorners(Front(Vector3f(-3, 3, -5)), 20, 0, corners);
    reference.FillPolygon(corners, 4, red);
    ExpectPicture(*m_Camera, reference, "local-space sort");
}

TEST_P(ParticleRenderGLTest, PerspectiveSizeLimitIsAShareOfTheViewWidth)
{
    // A huge particle 20 in front of a perspective camera with the limit at
    // 0.5: it covers half the picture's width, centred.
    Camera& camera = MakeCamera(Vector3f(0, 0, -20));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    m_Camera->SetEnabled(false);
    ParticleSystem& system = MakeParticles({{Vector3f(0, 0, 0), 1000, 0, ColorRGBA32(255, 255, 255, 255)}});
    system.GetRenderer()->SetMaxParticleSize(0.5f);
    const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
    ASSERT_EQ(size_t(kTarget * kTarget), pixels.size());
    int lit = 0, first = kTarget, last = -1;
    for (int x = 0; x < kTarget; ++x)
        if (pixels[size_t(kTarget / 2) * kTarget + x].r > 128)
        {
            ++lit;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    EXPECT_NEAR(kTarget / 2, lit, 1) << "half the width";
    EXPECT_NEAR(kTarget / 4, first, 1) << "centred";
    EXPECT_NEAR(kTarget * 3 / 4 - 1, last, 1);
    camera.SetEnabled(false);
    m_Camera->SetEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ParticleRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
