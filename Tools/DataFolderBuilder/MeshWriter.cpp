#include "Tools/DataFolderBuilder/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"

namespace
{
struct Geometry
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> triangles;

    // A square face of `cells` x `cells` quads: side `size`, centred at
    // `centre`, facing `normal`; U runs along `uAxis` and V along `vAxis`.
    void AddFace(const Vector3f& centre, const Vector3f& normal, const Vector3f& uAxis, const Vector3f& vAxis, float size, int cells)
    {
        const uint32_t first = static_cast<uint32_t>(positions.size());
        const uint32_t side = static_cast<uint32_t>(cells) + 1;
        // The binormal (V's direction) is the cross of normal and tangent times w.
        const float w = Dot(Cross(normal, uAxis), vAxis) > 0.0f ? 1.0f : -1.0f;
        for (uint32_t j = 0; j < side; ++j)
            for (uint32_t i = 0; i < side; ++i)
            {
                const float u = float(i) / float(cells), v = float(j) / float(cells);
                positions.push_back(centre + uAxis * ((u - 0.5f) * size) + vAxis * ((v - 0.5f) * size));
                normals.push_back(normal);
                tangents.push_back(Vector4f(uAxis, w));
                uvs.push_back(Vector2f(u, v));
            }
        // Triangles (a, b, c) whose cross (b - a) x (c - a) points along the normal.
        const bool alongU = Dot(Cross(uAxis, vAxis), normal) > 0.0f;
        for (uint32_t j = 0; j < side - 1; ++j)
            for (uint32_t i = 0; i < side - 1; ++i)
            {
                const uint32_t a = first + j * side + i, b = a + 1, c = a + side, d = c + 1;
                if (alongU)
                    triangles.insert(triangles.end(), {a, b, c, b, d, c});
                else
                    triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    }
};

// A surface of revolution about the y axis: each profile point (its distance
// from the axis, its height, its normal in the profile plane and its V) makes
// a ring of segments + 1 vertices (the last repeats the first, so U runs from
// 0 to 1 around), and neighbouring rings are joined by quads. U grows with
// the angle from +x towards +z; the tangent follows it.
struct ProfilePoint
{
    float radius, y, normalRadius, normalY, v;
};

void AddLathe(Geometry& geometry, const std::vector<ProfilePoint>& profile, int segments)
{
    const uint32_t first = static_cast<uint32_t>(geometry.positions.size());
    const uint32_t ring = static_cast<uint32_t>(segments) + 1;
    for (const ProfilePoint& p : profile)
    {
        for (int j = 0; j <= segments; ++j)
        {
            const float angle = 2.0f * float(M_PI) * float(j) / float(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            geometry.positions.push_back(Vector3f(p.radius * c, p.y, p.radius * s));
            geometry.normals.push_back(Normalize(Vector3f(p.normalRadius * c, p.normalY, p.normalRadius * s)));
            // The binormal (V, up the profile) is normal x tangent.
            geometry.tangents.push_back(Vector4f(Vector3f(-s, 0, c), -1.0f));
            geometry.uvs.push_back(Vector2f(float(j) / float(segments), p.v));
        }
    }
    // (a, c, b) and (b, c, d): with b along the ring and c up the profile,
    // (c - a) x (b - a) points away from the axis.
    for (uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (uint32_t j = 0; j < ring - 1; ++j)
        {
            const uint32_t a = first + i * ring + j, b = a + 1, c = a + ring, d = c + 1;
            geometry.triangles.insert(geometry.triangles.end(), {a, c, b, b, c, d});
        }
}

// A flat disc at height y facing up (+y) or down, its UVs laid over it from
// above.
void AddDisc(Geometry& geometry, float radius, float y, bool up, int segments)
{
    const uint32_t centre = static_cast<uint32_t>(geometry.positions.size());
    const Vector3f normal(0, up ? 1.0f : -1.0f, 0);
    for (int j = -1; j <= segments; ++j)
    {
        const float angle = 2.0f * float(M_PI) * float(std::max(j, 0)) / float(segments);
        const float c = j < 0 ? 0.0f : std::cos(angle), s = j < 0 ? 0.0f : std::sin(angle);
        geometry.positions.push_back(Vector3f(radius * c, y, radius * s));
        geometry.normals.push_back(normal);
        geometry.tangents.push_back(Vector4f(1, 0, 0, up ? -1.0f : 1.0f));
        geometry.uvs.push_back(Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * s));
    }
    for (uint32_t j = 1; j <= static_cast<uint32_t>(segments); ++j)
    {
        if (up)
            geometry.triangles.insert(geometry.triangles.end(), {centre, centre + j + 1, centre + j});
        else
            geometry.triangles.insert(geometry.triangles.end(), {centre, centre + j, centre + j + 1});
    }
}

// The sphere of diameter 1, the capsule and the cylinder 2 high and 1 wide,
// all about the y axis and centred on the origin.
constexpr int kRoundSegments = 24;
constexpr int kSphereRings = 16;

void AddSphere(Geometry& geometry)
{
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= kSphereRings; ++i)
    {
        const float latitude = float(M_PI) * (float(i) / float(kSphereRings) - 0.5f);
        const float r = std::cos(latitude), y = std::sin(latitude);
        profile.push_back({0.5f * r, 0.5f * y, r, y, float(i) / float(kSphereRings)});
    }
    AddLathe(geometry, profile, kRoundSegments);
}

void AddCapsule(Geometry& geometry)
{
    // Two half spheres of radius 0.5 whose centres are 1 apart; the quads
    // between their equators are the side. V is the height, 0 at the bottom.
    std::vector<ProfilePoint> profile;
    const int half = kSphereRings / 2;
    for (int cap = 0; cap < 2; ++cap)
        for (int i = 0; i <= half; ++i)
        {
            const float latitude = 0.5f * float(M_PI) * (float(i) / float(half) - (cap == 0 ? 1.0f : 0.0f));
            const float r = std::cos(latitude), y = std::sin(latitude);
            const float height = (cap == 0 ? -0.5f : 0.5f) + 0.5f * y;
            profile.push_back({0.5f * r, height, r, y, 0.5f * (height + 1.0f)});
        }
    AddLathe(geometry, profile, kRoundSegments);
}

void AddCylinder(Geometry& geometry)
{
    AddLathe(geometry, {{0.5f, -1.0f, 1, 0, 0}, {0.5f, 1.0f, 1, 0, 1}}, kRoundSegments);
    AddDisc(geometry, 0.5f, 1.0f, true, kRoundSegments);
    AddDisc(geometry, 0.5f, -1.0f, false, kRoundSegments);
}

// The light volumes: closed meshes around the unit sphere (an icosahedron, or
// one subdivided once) with their vertices pushed out until every face lies
// at least one unit from the centre, and the spot cone's pyramid (apex at the
// origin, base at z = 1 over x and y from -1 to 1). Flat faces, outward.
void AddFlatTriangle(Geometry& geometry, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f normal = Normalize(Cross(b - a, c - a));
    const uint32_t first = static_cast<uint32_t>(geometry.positions.size());
    for (const Vector3f& p : {a, b, c})
    {
        geometry.positions.push_back(p);
        geometry.normals.push_back(normal);
        geometry.tangents.push_back(Vector4f(1, 0, 0, 1));
        geometry.uvs.push_back(Vector2f(0, 0));
    }
    geometry.triangles.insert(geometry.triangles.end(), {first, first + 1, first + 2});
}

void AddSphereVolume(Geometry& geometry, int subdivisions)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vector3f> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vector3f& p : v)
        p = Normalize(p);
    std::vector<uint32_t> faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                                   3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    for (int level = 0; level < subdivisions; ++level)
    {
        std::vector<uint32_t> finer;
        for (size_t i = 0; i < faces.size(); i += 3)
        {
            const uint32_t a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const uint32_t ab = static_cast<uint32_t>(v.size());
            v.push_back(Normalize(v[a] + v[b]));
            v.push_back(Normalize(v[b] + v[c]));
            v.push_back(Normalize(v[c] + v[a]));
            const uint32_t bc = ab + 1, ca = ab + 2;
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(finer);
    }
    // The nearest face plane sets how far the unit vertices must move out.
    float nearest = 1.0f;
    for (size_t i = 0; i < faces.size(); i += 3)
    {
        const Vector3f& a = v[faces[i]];
        const Vector3f n = Normalize(Cross(v[faces[i + 1]] - a, v[faces[i + 2]] - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    const float scale = 1.0001f / nearest;
    for (size_t i = 0; i < faces.size(); i += 3)
        AddFlatTriangle(geometry, v[faces[i]] * scale, v[faces[i + 1]] * scale, v[faces[i + 2]] * scale);
}

void AddPyramidVolume(Geometry& geometry)
{
    const Vector3f apex(0, 0, 0), a(-1, -1, 1), b(1, -1, 1), c(1, 1, 1), d(-1, 1, 1);
    AddFlatTriangle(geometry, apex, b, a);
    AddFlatTriangle(geometry, apex, c, b);
    AddFlatTriangle(geometry, apex, d, c);
    AddFlatTriangle(geometry, apex, a, d);
    AddFlatTriangle(geometry, a, b, c);
    AddFlatTriangle(geometry, a, c, d);
}
}  // namespace

bool ParseMeshSpec(const std::string& text, MeshSpec& spec, std::string& error)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        pieces.push_back(text.substr(start, colon - start));
    pieces.push_back(text.substr(start));
    if (pieces.size() < 2 || pieces.size() > 3 || pieces[0].empty())
    {
        error = "a mesh needs NAME:SHAPE[:SIZE]";
        return false;
    }
    spec = MeshSpec();
    spec.name = pieces[0];
    spec.shape = pieces[1];
    if (spec.shape != "plane" && spec.shape != "cube")
    {
        error = "unknown mesh shape \"" + spec.shape + "\" (plane or cube)";
        return false;
    }
    if (pieces.size() == 3)
    {
        char* end = nullptr;
        const float size = std::strtof(pieces[2].c_str(), &end);
        if (pieces[2].empty() || *end != 0 || !(size > 0.0f) || !std::isfinite(size))
        {
            error = "a mesh size must be a positive number";
            return false;
        }
        spec.size = size;
    }
    return true;
}

Object* MakeShapeMesh(const MeshSpec& spec, std::string& error, int instanceID)
{
    Geometry geometry;
    if (spec.shape == "plane")
    {
        const float size = spec.size > 0.0f ? spec.size : 10.0f;
        geometry.AddFace(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), size, 10);
    }
    else if (spec.shape == "cube")
    {
        const float size = spec.size > 0.0f ? spec.size : 1.0f;
        const float h = 0.5f * size;
        // Each face seen from outside: U to the right, V up (the top and
        // bottom faces with V along z).
        geometry.AddFace(Vector3f(0, 0, -h), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), size, 1);
        geometry.AddFace(Vector3f(h, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), size, 1);
        geometry.AddFace(Vector3f(0, 0, h), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), size, 1);
        geometry.AddFace(Vector3f(-h, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0), size, 1);
        geometry.AddFace(Vector3f(0, h, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), size, 1);
        geometry.AddFace(Vector3f(0, -h, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1), size, 1);
    }
    else if (spec.shape == "quad")
    {
        // A unit square in the x-y plane facing -z, the way a camera looking
        // along +z sees it: U to the right, V up.
        const float size = spec.size > 0.0f ? spec.size : 1.0f;
        geometry.AddFace(Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), size, 1);
    }
    else if (spec.shape == "sphere")
        AddSphere(geometry);
    else if (spec.shape == "capsule")
        AddCapsule(geometry);
    else if (spec.shape == "cylinder")
        AddCylinder(geometry);
    else if (spec.shape == "icosahedron" || spec.shape == "icosphere")
        AddSphereVolume(geometry, spec.shape == "icosphere" ? 1 : 0);
    else if (spec.shape == "pyramid")
        AddPyramidVolume(geometry);
    else
    {
        error = "unknown mesh shape \"" + spec.shape + "\" (plane or cube)";
        return nullptr;
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(spec.name.c_str());
    const uint32_t count = static_cast<uint32_t>(geometry.positions.size());
    mesh->SetVertices(geometry.positions.data(), count);
    mesh->SetNormals(geometry.normals.data(), count);
    mesh->SetTangents(geometry.tangents.data(), count);
    mesh->SetUv(0, geometry.uvs.data(), count);
    mesh->SetIndices(geometry.triangles.data(), static_cast<uint32_t>(geometry.triangles.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}
