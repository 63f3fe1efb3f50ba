// Mesh colliders: a box resting on a concave floor, rays that name the triangle
// they cross (checked against Möller–Trumbore in double), the shared or private
// kit mesh a scale chooses, the refusals of concave shapes and their messages,
// the hull's mass, and meshes that give no shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
const char kNonKinematic[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Vezod 5.";
const char kConcaveTrigger[] = "Non-convex MeshCollider cannot be used as a trigger in Vezod 5.";
const char kTriggerSetting[] = "Triggers on concave MeshColliders are not supported";

// A scene with the physics module up (meshes cook their shared kit meshes
// through it), and meshes made through the setters.
class MeshColliderTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializePhysicsModule(); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        CleanupPhysicsModule();
    }
    Mesh& MakeMesh(const char* name, const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices,
                   const std::vector<Vector2f>& uvs = {})
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetName(name);
        m_Meshes.push_back(mesh);
        mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
        if (!uvs.empty())
            mesh->SetUv(0, uvs.data(), static_cast<uint32_t>(uvs.size()));
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles));
        }
        return *mesh;
    }
    // An n × n grid of quads over [-size, size]² at y = 0, faces up, with
    // texture coordinates (x, z) / size.
    Mesh& Floor(int n, float size, const char* name = "floor")
    {
        std::vector<Vector3f> vertices;
        std::vector<Vector2f> uvs;
        std::vector<uint16_t> indices;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
            {
                const float x = -size + 2.0f * size * i / n, z = -size + 2.0f * size * j / n;
                vertices.push_back(Vector3f(x, 0.0f, z));
                uvs.push_back(Vector2f(x / size, z / size));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
                // (c - a) × (b - a) points up: z × x = y.
                for (uint16_t index : {a, c, b, b, c, d})
                    indices.push_back(index);
            }
        return MakeMesh(name, vertices, indices, uvs);
    }
    // The unit cube as 8 corners and 12 outward triangles.
    Mesh& Cube(const char* name = "cube")
    {
        std::vector<Vector3f> corners;
        for (int k = 0; k < 8; ++k)
            corners.push_back(Vector3f((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f));
        return MakeMesh(name, corners, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
    }
    MeshCollider& AddMeshCollider(Vezod::GameObject& object, Mesh& mesh, bool convex = false)
    {
        std::string error;
        MeshCollider* collider = static_cast<MeshCollider*>(AddComponent(object, "MeshCollider", &error));
        EXPECT_NE(nullptr, collider) << error;
        collider->SetConvex(convex);
        collider->SetSharedMesh(&mesh);
        return *collider;
    }

    PhysicsScene m_Scene;
    std::vector<Mesh*> m_Meshes;
};

// The oracle: the nearest front-facing triangle the ray crosses, its t and (u, v).
struct TriangleHit
{
    int triangle = -1;
    double t = 0.0, u = 0.0, v = 0.0;
};

TriangleHit NearestTriangle(const Mesh& mesh, const std::vector<Vector3f>& points, const Vector3f& origin, const Vector3f& direction)
{
    TriangleHit best;
    best.t = INFINITY;
    uint32_t index[3];
    for (uint32_t triangle = 0; mesh.ExtractTriangle(triangle, index); ++triangle)
    {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                p[k][c] = points[index[k]][c];
        double e1[3], e2[3], o[3], d[3];
        for (int c = 0; c < 3; ++c)
        {
            e1[c] = p[1][c] - p[0][c];
            e2[c] = p[2][c] - p[0][c];
            o[c] = double(origin[c]) - p[0][c];
            d[c] = direction[c];
        }
        const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
        if (det <= 0.0)
            continue;  // parallel, or a back face (det = −d · (e1 × e2))
        const double u = (o[0] * h[0] + o[1] * h[1] + o[2] * h[2]) / det;
        const double q[3] = {o[1] * e1[2] - o[2] * e1[1], o[2] * e1[0] - o[0] * e1[2], o[0] * e1[1] - o[1] * e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (u < 0.0 || v < 0.0 || u + v > 1.0 || t < 0.0 || t >= best.t)
            continue;
        best.triangle = static_cast<int>(triangle);
        best.t = t;
        best.u = u;
        best.v = v;
    }
    return best;
}

// A stored concave trigger (files may hold one).
struct StoredConcaveTrigger
{
    bool isTrigger = true;
    bool convex = false;
    static const char* GetTypeString() { return "MeshCollider"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(isTrigger, "m_IsTrigger");
        transfer.Transfer(convex, "m_Convex");
        transfer.Align();
    }
};

physx::PxMeshScale ShapeMeshScale(const MeshCollider& collider)
{
    physx::PxTriangleMeshGeometry triangles;
    if (collider.GetShape()->getTriangleMeshGeometry(triangles))
        return triangles.scale;
    physx::PxConvexMeshGeometry convex;
    EXPECT_TRUE(collider.GetShape()->getConvexMeshGeometry(convex));
    return convex.scale;
}
}  // namespace

// A box dropped onto a concave floor comes to rest on it, half its size above.
TEST_F(MeshColliderTest, ABoxRestsOnAConcaveFloor)
{
    Vezod::GameObject& floor = m_Scene.MakeObject("floor", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(floor, Floor(4, 10.0f));
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(physx::PxGeometryType::eTRIANGLEMESH, collider.GetShape()->getGeometryType());
    EXPECT_TRUE(collider.UsesSharedPxMesh());
    Vezod::GameObject& crate = m_Scene.MakeObject("crate", Vector3f(1.3f, 2.0f, -2.1f));
    Rigidbody& body = m_Scene.AddBody(crate);
    m_Scene.AddBoxCollider(crate, Vector3f(1, 1, 1));
    for (int i = 0; i < 150; ++i)
        m_Scene.Step();
    const Vector3f position = TransformOfObject(crate).GetPosition();
    EXPECT_NEAR(0.5f, position.y, 0.03f);
    EXPECT_NEAR(1.3f, position.x, 0.05f);
    EXPECT_NEAR(-2.1f, position.z, 0.05f);
    EXPECT_LT(std::fabs(body.GetVelocity().y), 0.05f);
}

// Rays down onto a scaled, moved floor give the triangle, distance and
// barycentric coordinate of the oracle, and the texture coordinate there; rays
// from below meet the back faces, which a ray query does not report.
TEST_F(MeshColliderTest, RaysNameTheTriangleTheyCross)
{
    Mesh& mesh = Floor(5, 2.0f);
    Vezod::GameObject& floor = m_Scene.MakeObject("floor", Vector3f(3, 1, -2));
    TransformOfObject(floor).SetLocalScale(Vector3f(2, 1, 3));
    MeshCollider& collider = AddMeshCollider(floor, mesh);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_TRUE(collider.UsesSharedPxMesh());
    // The oracle works on the floor's world vertices.
    std::vector<Vector3f> points(mesh.GetVertexCount());
    mesh.ExtractVertexArray(points.data());
    for (Vector3f& p : points)
        p = TransformOfObject(floor).TransformPoint(p);
    const Vector3f down(0, -1, 0);
    const Vector3f origins[] = {Vector3f(3.1f, 5, -2.3f), Vector3f(0.2f, 5, 3.1f), Vector3f(6.7f, 5, -7.9f), Vector3f(4.05f, 5, -1.0f),
                                Vector3f(-0.9f, 5, -6.0f)};
    for (const Vector3f& origin : origins)
    {
        const TriangleHit expected = NearestTriangle(mesh, points, origin, down);
        ASSERT_GE(expected.triangle, 0) << origin.x;
        RaycastHit hit;
        ASSERT_TRUE(m_Scene.Manager().Raycast(Ray(origin, down), 100.0f, hit, -1, 0)) << origin.x;
        EXPECT_EQ(&collider, hit.collider);
        EXPECT_EQ(static_cast<uint32_t>(expected.triangle), hit.triangleIndex) << origin.x << " " << origin.z;
        EXPECT_NEAR(expected.t, hit.distance, 1e-5);
        EXPECT_NEAR(expected.u, hit.barycentric[0], 1e-5);
        EXPECT_NEAR(expected.v, hit.barycentric[1], 1e-5);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-6f);
        // The floor's texture coordinates are its local (x, z) / 2.
        const Vector3f local = TransformOfObject(floor).InverseTransformPoint(hit.point);
        const Vector2f uv = CalculateRaycastTexcoord(&collider, Vector2f(hit.barycentric[0], hit.barycentric[1]), hit.point, hit.triangleIndex, 0);
        EXPECT_NEAR(local.x / 2.0f, uv.x, 1e-4f);
        EXPECT_NEAR(local.z / 2.0f, uv.y, 1e-4f);
        RaycastHit below;
        EXPECT_FALSE(m_Scene.Manager().Raycast(Ray(Vector3f(origin.x, -5, origin.z), Vector3f(0, 1, 0)), 100.0f, below, -1, 0));
    }
    // Outside the floor, and stopping short of it: nothing.
    RaycastHit hit;
    EXPECT_FALSE(m_Scene.Manager().Raycast(Ray(Vector3f(30, 5, 0), down), 100.0f, hit, -1, 0));
    EXPECT_FALSE(m_Scene.Manager().Raycast(Ray(Vector3f(3, 5, -2), down), 3.9f, hit, -1, 0));
    // A sphere swept down meets the floor's surface.
    ASSERT_TRUE(m_Scene.Manager().CapsuleCast(Vector3f(3.1f, 5, -2.3f), Vector3f(3.1f, 5, -2.3f), 0.5f, down, 100.0f, hit, -1, 0));
    EXPECT_EQ(&collider, hit.collider);
    EXPECT_NEAR(3.5f, hit.distance, 2e-3f);
    // Mirrored, the floor is cooked privately with its faces kept upward.
    Vezod::GameObject& mirrored = m_Scene.MakeObject("mirrored", Vector3f(0, -20, 0));
    TransformOfObject(mirrored).SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& mirror = AddMeshCollider(mirrored, mesh);
    ASSERT_NE(nullptr, mirror.GetShape());
    EXPECT_FALSE(mirror.UsesSharedPxMesh());
    ASSERT_TRUE(m_Scene.Manager().Raycast(Ray(Vector3f(0.3f, -15, 0.7f), down), 100.0f, hit, -1, 0));
    EXPECT_EQ(&mirror, hit.collider);
    EXPECT_NEAR(5.0f, hit.distance, 1e-5f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-6f);
    EXPECT_FALSE(m_Scene.Manager().Raycast(Ray(Vector3f(0.3f, -25, 0.7f), Vector3f(0, 1, 0)), 100.0f, hit, -1, 0));
    // A convex collider's hits number no triangle and map to no texture coordinate.
    collider.SetConvex(true);
    Mesh& cube = Cube();
    Vezod::GameObject& box = m_Scene.MakeObject("hull", Vector3f(20, 0, 0));
    MeshCollider& hull = AddMeshCollider(box, cube, true);
    ASSERT_TRUE(m_Scene.Manager().Raycast(Ray(Vector3f(20.1f, 5, 0.2f), down), 100.0f, hit, -1, 0));
    EXPECT_EQ(&hull, hit.collider);
    EXPECT_NEAR(4.5f, hit.distance, 1e-5f);
    EXPECT_EQ(0xFFFFFFFFu, hit.triangleIndex);
    const Vector2f none = CalculateRaycastTexcoord(&hull, Vector2f(0.2f, 0.2f), hit.point, hit.triangleIndex, 0);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.y);
}

// The second texture coordinate of a hit reads the mesh's second UV set
// (here (1 - u, 2 v) of the first), the first its first; a mesh without a
// second set answers its first for both.
TEST_F(MeshColliderTest, TheSecondTextureCoordinateReadsTheSecondUvSet)
{
    Mesh& mesh = Floor(4, 2.0f);
    Mesh& plain = Floor(4, 2.0f, "plain");
    std::vector<Vector2f> first(mesh.GetVertexCount()), second;
    mesh.ExtractUvArray(0, &first[0].x, 2);
    for (const Vector2f& uv : first)
        second.push_back(Vector2f(1.0f - uv.x, 2.0f * uv.y));
    mesh.SetUv(1, second.data(), static_cast<uint32_t>(second.size()));
    Vezod::GameObject& floor = m_Scene.MakeObject("floor", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(floor, mesh);
    Vezod::GameObject& other = m_Scene.MakeObject("plain", Vector3f(0, -10, 0));
    MeshCollider& plainCollider = AddMeshCollider(other, plain);
    const Vector3f down(0, -1, 0);
    for (const Vector3f& origin : {Vector3f(0.3f, 5, -1.1f), Vector3f(-1.7f, 5, 0.9f), Vector3f(1.2f, 5, 1.6f)})
    {
        RaycastHit hit;
        ASSERT_TRUE(m_Scene.Manager().Raycast(Ray(origin, down), 100.0f, hit, -1, 0));
        ASSERT_EQ(&collider, hit.collider);
        const Vector2f uv = CalculateRaycastTexcoord(&collider, Vector2f(hit.barycentric[0], hit.barycentric[1]), hit.point, hit.triangleIndex, 0);
        const Vector2f uv2 = CalculateRaycastTexcoord(&collider, Vector2f(hit.barycentric[0], hit.barycentric[1]), hit.point, hit.triangleIndex, 1);
        EXPECT_NEAR(origin.x / 2.0f, uv.x, 1e-4f);
        EXPECT_NEAR(origin.z / 2.0f, uv.y, 1e-4f);
        EXPECT_NEAR(1.0f - origin.x / 2.0f, uv2.x, 1e-4f);
        EXPECT_NEAR(origin.z, uv2.y, 1e-4f);

        ASSERT_TRUE(m_Scene.Manager().Raycast(Ray(origin - Vector3f(0, 10, 0), down), 100.0f, hit, -1, 0));
        ASSERT_EQ(&plainCollider, hit.collider);
        const Vector2f fallback = CalculateRaycastTexcoord(&plainCollider, Vector2f(hit.barycentric[0], hit.barycentric[1]), hit.point, hit.triangleIndex, 1);
        EXPECT_NEAR(origin.x / 2.0f, fallback.x, 1e-4f);
        EXPECT_NEAR(origin.z / 2.0f, fallback.y, 1e-4f);
    }
}

// The world scale goes into the geometry's mesh scale while it is diagonal
// and positive; otherwise the collider cooks a private mesh with the scale in it.
TEST_F(MeshColliderTest, ScalesChooseTheSharedOrAPrivateMesh)
{
    Mesh& mesh = Cube();
    const struct
    {
        Vector3f scale;
        bool rotatedUnderStretchedParent;
        bool shared;
        Vector3f meshScale;
    } cases[] = {
        {Vector3f(2, 2, 2), false, true, Vector3f(2, 2, 2)},
        {Vector3f(1, 2, 3), false, true, Vector3f(1, 2, 3)},
        {Vector3f(-1, 2, 1), false, false, Vector3f(1, 1, 1)},
        {Vector3f(1, 1, 1), true, false, Vector3f(1, 1, 1)},
    };
    for (bool convex : {false, true})
    {
        for (const auto& c : cases)
        {
            Vezod::GameObject* parent = nullptr;
            if (c.rotatedUnderStretchedParent)
            {
                parent = &m_Scene.MakeObject("parent", Vector3f(0, 0, 0));
                TransformOfObject(*parent).SetLocalScale(Vector3f(1, 2, 1));
            }
            Vezod::GameObject& object = m_Scene.MakeObject("scaled", Vector3f(0, 0, 0), parent);
            TransformOfObject(object).SetLocalScale(c.scale);
            if (c.rotatedUnderStretchedParent)
                TransformOfObject(object).SetLocalRotation(Quaternionf(0, 0, 0.38268343f, 0.92387953f));
            MeshCollider& collider = AddMeshCollider(object, mesh, convex);
            ASSERT_NE(nullptr, collider.GetShape());
            EXPECT_EQ(c.shared, collider.UsesSharedPxMesh()) << c.scale.x << " " << convex;
            const physx::PxMeshScale scale = ShapeMeshScale(collider);
            EXPECT_FLOAT_EQ(c.meshScale.x, scale.scale.x);
            EXPECT_FLOAT_EQ(c.meshScale.y, scale.scale.y);
            EXPECT_FLOAT_EQ(c.meshScale.z, scale.scale.z);
            // The bounds follow the scale either way: the mirrored cube is 1 × 2 × 1.
            if (c.scale.x < 0.0f)
            {
                const ColliderBounds bounds = collider.GetBounds();
                EXPECT_NEAR(0.5f, bounds.extents.x, 1e-4f);
                EXPECT_NEAR(1.0f, bounds.extents.y, 1e-4f);
            }
        }
    }
    // A scale change refits the geometry (shared → private and back).
    Vezod::GameObject& object = m_Scene.MakeObject("rescaled", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(object, mesh);
    TransformOfObject(object).SetLocalScale(Vector3f(1, -1, 1));
    EXPECT_FALSE(collider.UsesSharedPxMesh());
    TransformOfObject(object).SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_TRUE(collider.UsesSharedPxMesh());
    EXPECT_FLOAT_EQ(3.0f, ShapeMeshScale(collider).scale.y);
    // The interface names the collider's mesh.
    EXPECT_EQ(mesh.GetInstanceID(), GetIPhysics()->GetColliderSharedMeshInstanceID(collider));
}

// Concave shapes on moving bodies and concave triggers are refused and
// reported by the next fixed step with the object and the mesh; the settings
// that would make a concave trigger are refused at once.
TEST_F(MeshColliderTest, ConcaveRefusalsAreQueuedAndReported)
{
    Mesh& mesh = Cube("ground");
    Vezod::GameObject& object = m_Scene.MakeObject("moving", Vector3f(0, 10, 0));
    Rigidbody& body = m_Scene.AddBody(object);
    MeshCollider& collider = AddMeshCollider(object, mesh);
    EXPECT_EQ(nullptr, collider.GetShape());
    {
        LogCapture capture;
        m_Scene.Step();
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_TRUE(capture.Contains(kNonKinematic));
        EXPECT_TRUE(capture.Contains("moving"));
        EXPECT_TRUE(capture.Contains("Mesh name \"ground\""));
        capture.Clear();
        m_Scene.Step();  // the queue was emptied
        EXPECT_TRUE(capture.Errors().empty());
    }
    body.SetIsKinematic(true);
    collider.Create(nullptr);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(physx::PxGeometryType::eTRIANGLEMESH, collider.GetShape()->getGeometryType());
    {
        // A refusal that is mended before the step is not reported.
        body.SetIsKinematic(false);
        collider.Create(nullptr);
        EXPECT_EQ(nullptr, collider.GetShape());
        body.SetIsKinematic(true);
        collider.Create(nullptr);
        LogCapture capture;
        m_Scene.Step();
        EXPECT_TRUE(capture.Errors().empty());
    }
    {
        LogCapture capture;
        collider.SetIsTrigger(true);
        EXPECT_FALSE(collider.GetIsTrigger());
        EXPECT_TRUE(capture.Contains(kTriggerSetting));
        collider.SetConvex(true);
        collider.SetIsTrigger(true);
        EXPECT_TRUE(collider.GetIsTrigger());
        capture.Clear();
        collider.SetConvex(false);
        EXPECT_TRUE(collider.GetConvex());
        EXPECT_TRUE(capture.Contains(kTriggerSetting));
        EXPECT_NE(nullptr, collider.GetShape());
    }
    // A concave trigger read from a file gets no shape and is reported.
    Vezod::GameObject& still = m_Scene.MakeObject("still", Vector3f(0, 0, 5));
    MeshCollider& stored = AddMeshCollider(still, mesh);
    stored.Cleanup();
    StoredConcaveTrigger record;
    ReadVersionOne(record, stored);
    EXPECT_TRUE(stored.GetIsTrigger());
    EXPECT_FALSE(stored.GetConvex());
    stored.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, stored.GetShape());
    LogCapture capture;
    m_Scene.Step();
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_TRUE(capture.Contains(kConcaveTrigger));
    EXPECT_TRUE(capture.Contains("still"));
}

// Assigning the mesh the shape came from keeps the shape; destroying the mesh
// removes it; a new collider takes its filter's mesh and is concave.
TEST_F(MeshColliderTest, MeshChangesAndTheFiltersMesh)
{
    Mesh& mesh = Cube();
    Vezod::GameObject& object = m_Scene.MakeObject("kept", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(object, mesh, true);
    physx::PxShape* shape = collider.GetShape();
    ASSERT_NE(nullptr, shape);
    collider.SetSharedMesh(&mesh);
    EXPECT_EQ(shape, collider.GetShape());
    Mesh& other = Cube("other");
    collider.SetSharedMesh(&other);
    ASSERT_NE(nullptr, collider.GetShape());
    DestroySingleObject(&other);
    m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), &other));
    EXPECT_EQ(nullptr, collider.GetShape());

    Vezod::GameObject& filtered = m_Scene.MakeObject("filtered", Vector3f(0, 0, 3));
    std::string error;
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(filtered, "MeshFilter", &error));
    ASSERT_NE(nullptr, filter) << error;
    filter->SetSharedMesh(&mesh);
    MeshCollider* taken = static_cast<MeshCollider*>(AddComponent(filtered, "MeshCollider", &error));
    ASSERT_NE(nullptr, taken) << error;
    EXPECT_EQ(&mesh, static_cast<Mesh*>(taken->GetSharedMesh()));
    EXPECT_FALSE(taken->GetConvex());
    ASSERT_NE(nullptr, taken->GetShape());
    EXPECT_EQ(physx::PxGeometryType::eTRIANGLEMESH, taken->GetShape()->getGeometryType());
}

// A convex cube on a body carries the mass distribution of the box it is,
// and the body's sweeps move the hull.
TEST_F(MeshColliderTest, AHullOnABodyWeighsAsItsVolume)
{
    Vezod::GameObject& hull = m_Scene.MakeObject("hull", Vector3f(0, 50, 0));
    TransformOfObject(hull).SetLocalScale(Vector3f(1, 2, 4));
    Rigidbody& hullBody = m_Scene.AddBody(hull);
    hullBody.SetUseGravity(false);
    AddMeshCollider(hull, Cube(), true);
    Vezod::GameObject& box = m_Scene.MakeObject("box", Vector3f(10, 50, 0));
    Rigidbody& boxBody = m_Scene.AddBody(box);
    boxBody.SetUseGravity(false);
    m_Scene.AddBoxCollider(box, Vector3f(1, 2, 4));
    const physx::PxVec3 a = hullBody.GetActor()->getMassSpaceInertiaTensor();
    const physx::PxVec3 b = boxBody.GetActor()->getMassSpaceInertiaTensor();
    const physx::PxTransform frameA = hullBody.GetActor()->getCMassLocalPose();
    EXPECT_NEAR(0.0f, frameA.p.magnitude(), 1e-5f);
    // The principal frames may order the axes differently: compare sorted.
    std::vector<float> sa = {a.x, a.y, a.z}, sb = {b.x, b.y, b.z};
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(sb[i], sa[i], 1e-4f * sb[i]);
    // The body sweeps its hull: the 2-high hull at 50 meets a floor whose top is at 40 after 9.
    m_Scene.MakeStaticBox(Vector3f(0, 39.5f, 0), Vector3f(5, 0.5f, 5));
    RaycastHit hit;
    ASSERT_TRUE(m_Scene.Manager().SweepRigidbodyTest(hullBody.GetActor(), Vector3f(0, -1, 0), 100.0f, hit, -1, 0));
    EXPECT_NEAR(9.0f, hit.distance, 2e-3f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-3f);
}

// Meshes that give no kit mesh give no shape and nothing else: no mesh, an
// empty one, a flat hull, and cooked bytes that are not ours.
TEST_F(MeshColliderTest, MeshesThatCannotCookGiveNoShape)
{
    Vezod::GameObject& object = m_Scene.MakeObject("none", Vector3f(0, 0, 0));
    std::string error;
    MeshCollider* collider = static_cast<MeshCollider*>(AddComponent(object, "MeshCollider", &error));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(nullptr, collider->GetShape());
    collider->SetSharedMesh(&MakeMesh("empty", {}, {}));
    EXPECT_EQ(nullptr, collider->GetShape());
    {
        LogCapture capture;
        collider->SetConvex(true);
        collider->SetSharedMesh(&Floor(2, 1.0f, "flat"));
        EXPECT_EQ(nullptr, collider->GetShape());
        EXPECT_TRUE(capture.Contains("flat or too few"));
        // A flat mesh keeps its concave shape.
        collider->SetConvex(false);
        EXPECT_NE(nullptr, collider->GetShape());
    }
    const uint8_t foreign[] = {'N', 'X', 'S', 1, 'M', 'E', 'S', 'H', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    for (bool convex : {false, true})
    {
        EXPECT_EQ(nullptr, GetIPhysics()->CreateNxMeshFromNxStream(convex, foreign, sizeof(foreign)));
        EXPECT_EQ(nullptr, GetIPhysics()->CreateNxMeshFromNxStream(convex, foreign, 3));
    }
    // Our own bytes cut short are refused as well.
    dynamic_array<uint8_t> baked;
    BakePxMeshStreamFromVezodMesh(&Cube("baked"), false, false, baked);
    ASSERT_GT(baked.size(), 16u);
    EXPECT_EQ(nullptr, GetIPhysics()->CreateNxMeshFromNxStream(false, baked.data(), baked.size() - 5));
    void* whole = GetIPhysics()->CreateNxMeshFromNxStream(false, baked.data(), baked.size());
    ASSERT_NE(nullptr, whole);
    GetIPhysics()->ReleaseNxTriangleMesh(whole);
}
