/*
 * Builds baked lighting objects from plain descriptions: light probes with their interpolation
 * cells, lightmap settings and probe groups. MakeLightProbes strings the positions of its sets
 * into one array and passes the indices of the tetrahedralised ones to
 * BuildProbeTetrahedralization, which turns Qhull's tetrahedra into inner cells and puts an outer
 * cell on each hull triangle. A cell's number is its place in one list, inner cells first, and the
 * neighbour links rely on that order. The geometry is worked out in long double and narrowed to
 * float only when it is stored.
 */
#include "Tools/DataFolderBuilder/LightingWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
// At least as wide as double: the determinants and cubic coefficients subtract products of similar
// size, where float would lose most of its digits.
typedef long double Real;

struct RealVector
{
    Real x, y, z;
};

RealVector ToReal(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
RealVector operator-(const RealVector& a, const RealVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RealVector operator+(const RealVector& a, const RealVector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RealVector operator*(Real s, const RealVector& a)
{
    return {s * a.x, s * a.y, s * a.z};
}
Real DotReal(const RealVector& a, const RealVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RealVector CrossReal(const RealVector& a, const RealVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real LengthReal(const RealVector& a)
{
    return std::sqrt(DotReal(a, a));
}

typedef std::array<int, 3> Face;
typedef std::array<int, 2> Edge;

// Makes a key that does not depend on the order in which a cell lists its corners: 7, 2, 5 and 5,
// 7, 2 both give {2, 5, 7}, so the two cells on a face meet in one map entry.
Face SortedFace(int a, int b, int c)
{
    Face face = {a, b, c};
    std::sort(face.begin(), face.end());
    return face;
}

// Same for hull edges: two triangles may run along their shared edge in opposite directions and
// must still find one key.
Edge SortedEdge(int a, int b)
{
    return a < b ? Edge{a, b} : Edge{b, a};
}

// Qhull's Delaunay tetrahedra of the listed probes, by probe index.
bool DelaunayTetrahedra(const dynamic_array<Vector3f>& positions, const std::vector<int>& probes, std::vector<std::array<int, 4>>& cells,
                        std::string& error)
{
    // Qhull numbers points by their place in this array, so its id n stands for probes[n]. The
    // buffer stays owned here (the False passed below) and has to live until Qhull is freed.
    std::vector<coordT> points;
    for (int probe : probes)
    {
        points.push_back(positions[probe].x);
        points.push_back(positions[probe].y);
        points.push_back(positions[probe].z);
    }
    std::unique_ptr<qhT> qh(new qhT);
    // Qhull's messages go to a temporary file so that the reason for a failure can be read back
    // into the error text.
    FILE* messages = tmpfile();
    // The new qhT holds indeterminate memory, so it has to be zeroed before qh_new_qhull uses it.
    qh_zero(qh.get(), messages);
    // The d asks for the Delaunay triangulation, and Qt splits facets with more corners into
    // simplices, as the loop below accepts only cells of four. The array is writable because Qhull
    // takes a plain char pointer.
    char options[] = "qhull d Qbb Qc Qz Q12 Qt";
    const int exitCode = qh_new_qhull(qh.get(), 3, static_cast<int>(probes.size()), points.data(), False, options, nullptr, messages);
    std::vector<bool> used(probes.size(), false);
    if (exitCode == 0)
    {
        qhT* const qhull = qh.get();
        facetT* facet;
        vertexT *vertex, **vertexp;
        // The facet list ends in a sentinel facet whose next is null, which is not a cell, so the
        // loop stops in front of it.
        for (facet = qhull->facet_list; facet != nullptr && facet->next != nullptr; facet = facet->next)
        {
            // Upper facets belong to the far side of the lifted hull and are no Delaunay cells.
            if (facet->upperdelaunay)
                continue;
            std::array<int, 4> cell;
            int count = 0;
            FOREACHvertex_(facet->vertices)
            {
                const int id = qh_pointid(qhull, vertex->point);
                if (count < 4 && id >= 0 && id < static_cast<int>(probes.size()))
                    cell[count] = probes[id];
                ++count;
            }
            // The count goes on past four without storing anything, so a larger facet is noticed
            // here instead of being written beyond the array.
            if (count != 4)
            {
                error = "Qhull made a cell that is not a tetrahedron";
                break;
            }
            cells.push_back(cell);
        }
        // Marks probes by their place in the list, not by probe index, because the list may name
        // only some of the positions.
        for (const auto& cell : cells)
            for (int probe : cell)
                used[std::find(probes.begin(), probes.end(), probe) - probes.begin()] = true;
    }
    else
    {
        std::string text;
        rewind(messages);
        char line[256];
        while (fgets(line, sizeof(line), messages) != nullptr && text.size() < 400)
            text += line;
        error = "Qhull could not tetrahedralise the probes: " + text;
    }
    int currentLong = 0, totalLong = 0;
    qh_freeqhull(qh.get(), !qh_ALL);
    qh_memfreeshort(qh.get(), &currentLong, &totalLong);
    fclose(messages);
    // Both outcomes get here with Qhull's memory and the file already released. The error text
    // serves as the failure flag, so callers have to pass it in empty.
    if (!error.empty())
        return false;
    for (size_t i = 0; i < used.size(); ++i)
    {
        // A probe without a cell would never get a weight in any interpolation, so it fails the
        // build instead of being dropped. Of two probes at the same position, one ends up here.
        if (!used[i])
        {
            error = Format("probe %d is no corner of any cell (a duplicate, or inside a flat set of probes)", probes[i]);
            return false;
        }
    }
    return true;
}

// The inverse of [P0 - P3, P1 - P3, P2 - P3] (columns) in the cell's 3x3 block.
bool InnerCellMatrix(const RealVector p[4], Matrix3x4f& matrix)
{
    // With P3 as the origin, the matrix times (x - P3) gives the weights of the first three
    // corners, and the fourth is 1 minus their sum. Example: P3 at the origin and the others 2
    // along each axis give determinant 8 and a first row of (4, 0, 0) / 8, so x = (1, 0, 0) weighs
    // P0 with 0.5.
    const RealVector c0 = p[0] - p[3], c1 = p[1] - p[3], c2 = p[2] - p[3];
    const Real determinant = DotReal(c0, CrossReal(c1, c2));
    const Real longest = std::max(LengthReal(c0), std::max(LengthReal(c1), std::max(LengthReal(c2), LengthReal(p[1] - p[0]))));
    // The volume is compared with a cubed length, so the verdict does not depend on the scene's
    // scale: a cell ten times larger raises both sides by 1000. The negated comparison also
    // refuses NaN.
    if (!(std::fabs(determinant) > 1e-9L * longest * longest * longest))
        return false;
    // Rows of the inverse: the cross products of the other two columns.
    const RealVector rows[3] = {CrossReal(c1, c2), CrossReal(c2, c0), CrossReal(c0, c1)};
    matrix = Matrix3x4f();
    for (int r = 0; r < 3; ++r)
    {
        matrix.Get(r, 0) = static_cast<float>(rows[r].x / determinant);
        matrix.Get(r, 1) = static_cast<float>(rows[r].y / determinant);
        matrix.Get(r, 2) = static_cast<float>(rows[r].z / determinant);
    }
    return true;
}

// A row is an affine function of the queried point: linear.x plus constant. Both parts are divided
// while still in long double, so float rounding happens once.
void SetRow(Matrix3x4f& matrix, int row, const RealVector& linear, Real constant, Real scale)
{
    matrix.Get(row, 0) = static_cast<float>(linear.x / scale);
    matrix.Get(row, 1) = static_cast<float>(linear.y / scale);
    matrix.Get(row, 2) = static_cast<float>(linear.z / scale);
    matrix.Get(row, 3) = static_cast<float>(constant / scale);
}

// det[Q1 - Q0, Q2 - Q0, x - Q0] with Qi = Pi + t Ri is
//   c3 t^3 + c2(x) t^2 + c1(x) t + c0(x), where with a = P1 - P0, b = P2 - P0,
//   da = R1 - R0, db = R2 - R0 and n0 = a x b, n1 = a x db + da x b, n2 = da x db:
//   c0 = n0.(x - P0), c1 = n1.(x - P0) - n0.R0, c2 = n2.(x - P0) - n1.R0, c3 = -n2.R0.
// Returns whether the cubic kind was stored.
bool OuterCellRows(const RealVector p[3], const RealVector r[3], Matrix3x4f& matrix)
{
    const RealVector a = p[1] - p[0], b = p[2] - p[0], da = r[1] - r[0], db = r[2] - r[0];
    const RealVector n0 = CrossReal(a, b);
    const RealVector n1 = CrossReal(a, db) + CrossReal(da, b);
    const RealVector n2 = CrossReal(da, db);
    const Real c3 = -DotReal(n2, r[0]);
    // Row 0 is the t^2 coefficient, row 1 that of t and row 2 the constant one; dividing by c3
    // makes the t^3 coefficient 1. Example: corners and rays both at the unit axis points, wound
    // so that n0 = (-1, -1, -1), give c3 = 1 and, with s = x + y + z, the rows 3 - s, 3 - 2s and 1
    // - s. At (1, 1, 1) that is t^3 - 3t - 2, whose largest root 2 pushes the triangle onto the
    // plane s = 3.
    const RealVector rows[3] = {n2, n1, n0};
    const Real constants[3] = {-DotReal(n2, p[0]) - DotReal(n1, r[0]), -DotReal(n1, p[0]) - DotReal(n0, r[0]), -DotReal(n0, p[0])};
    matrix = Matrix3x4f();
    // With unit rays c3 has no unit: its term against the linear one is about
    // c3 t^2 / (n0.R0) for pushes t as long as the triangle, so below 1e-6 it
    // is noise and the quadratic (with parallel rays linear) kind is stored,
    // scaled so that its linear term is about 1 near the triangle.
    const bool cubic = std::fabs(c3) > 1e-6L;
    const Real scale = cubic ? c3 : LengthReal(n0);
    for (int row = 0; row < 3; ++row)
        SetRow(matrix, row, rows[row], constants[row], scale);
    return cubic;
}
}  // namespace

// The result is stored only at the very end, so after a failure the cells stay cleared.
bool BuildProbeTetrahedralization(const dynamic_array<Vector3f>& positions, const std::vector<int>& probes, ProbeSetTetrahedralization& cells,
                                  std::string& error)
{
    cells.Clear();
    if (probes.size() < 4)
    {
        error = "a tetrahedralisation needs at least four probes";
        return false;
    }
    std::vector<std::array<int, 4>> inner;
    if (!DelaunayTetrahedra(positions, probes, inner, error))
        return false;

    // Every face by its sorted corners: the cells on it and the corner each leaves out.
    std::map<Face, std::vector<std::pair<int, int>>> faces;
    for (size_t c = 0; c < inner.size(); ++c)
    {
        const std::array<int, 4>& v = inner[c];
        for (int i = 0; i < 4; ++i)
        {
            int others[3], k = 0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    others[k++] = v[j];
            // Records the left-out corner i because neighbors[i] is the cell across the face
            // opposite corner i. For a cell {4, 7, 9, 12}, i = 1 files the face {4, 9, 12}.
            faces[SortedFace(others[0], others[1], others[2])].push_back({static_cast<int>(c), i});
        }
    }

    // Outer cells over the hull triangles, wound so that (P1 - P0) x (P2 - P0)
    // points into the hull.
    struct HullFace
    {
        int corners[3];
        int innerCell;
        int innerCorner;
    };
    std::vector<HullFace> hull;
    for (const auto& entry : faces)
    {
        if (entry.second.size() > 2)
        {
            error = "a face is shared by more than two cells";
            return false;
        }
        if (entry.second.size() != 1)
            continue;
        // Only one cell lies on this face, so it is on the hull, and the left-out corner is on its
        // inner side.
        const int cell = entry.second[0].first, left = entry.second[0].second;
        HullFace face;
        int k = 0;
        for (int j = 0; j < 4; ++j)
            if (j != left)
                face.corners[k++] = inner[cell][j];
        const RealVector p0 = ToReal(positions[face.corners[0]]), p1 = ToReal(positions[face.corners[1]]),
                         p2 = ToReal(positions[face.corners[2]]), inside = ToReal(positions[inner[cell][left]]);
        // A negative product means the normal points away from the inner corner; swapping two
        // corners turns it round.
        if (DotReal(CrossReal(p1 - p0, p2 - p0), inside - p0) < 0)
            std::swap(face.corners[1], face.corners[2]);
        face.innerCell = cell;
        face.innerCorner = left;
        hull.push_back(face);
    }

    // Hull rays: from the probes' centroid (inside the hull) through each hull
    // corner. The outer cells are then the cones from the centroid through the
    // hull triangles, which cover everything outside the hull whatever its
    // shape (the corners' mean normals leave gaps beside thin cells); and the
    // push that reaches a point of a cone is the cubic's largest root, its
    // other roots lying where the pushed corners pass behind the centroid.
    RealVector centroid{0, 0, 0};
    // Only the listed probes count: positions of sets that are not tetrahedralised must not pull
    // the centre away.
    for (int probe : probes)
        centroid = centroid + ToReal(positions[probe]);
    centroid = (1.0L / probes.size()) * centroid;
    // Sized for all positions so that a probe index works directly; probes that are not on the
    // hull keep a zero ray.
    std::vector<RealVector> rays(positions.size(), RealVector{0, 0, 0});
    dynamic_array<Vector3f> hullRays(positions.size(), Vector3f(0, 0, 0), kMemDynamicArray);
    for (const HullFace& face : hull)
    {
        for (int corner : face.corners)
        {
            // A corner shared by several hull triangles is computed again with the same result.
            // The long double ray feeds the matrices and the float one is stored.
            const RealVector out = ToReal(positions[corner]) - centroid;
            rays[corner] = (1.0L / LengthReal(out)) * out;
            hullRays[corner] = Vector3f(static_cast<float>(rays[corner].x), static_cast<float>(rays[corner].y), static_cast<float>(rays[corner].z));
        }
    }

    const int innerCount = static_cast<int>(inner.size());
    dynamic_array<Tetrahedron> tetrahedra(kMemDynamicArray);
    for (int c = 0; c < innerCount; ++c)
    {
        Tetrahedron cell;
        RealVector p[4];
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = inner[c][i];
            p[i] = ToReal(positions[inner[c][i]]);
        }
        if (!InnerCellMatrix(p, cell.matrix))
        {
            error = Format("cell %d (probes %d, %d, %d, %d) has no volume: four probes lie on one plane or sphere", c, inner[c][0], inner[c][1],
                           inner[c][2], inner[c][3]);
            return false;
        }
        tetrahedra.push_back(cell);
    }
    std::map<Edge, std::vector<int>> edges;
    for (size_t h = 0; h < hull.size(); ++h)
    {
        const HullFace& face = hull[h];
        Tetrahedron cell;
        RealVector p[3], r[3];
        for (int i = 0; i < 3; ++i)
        {
            cell.indices[i] = face.corners[i];
            p[i] = ToReal(positions[face.corners[i]]);
            r[i] = rays[face.corners[i]];
            // Files the triangle under the edge opposite corner i, the same edge that is looked up
            // for neighbour slot i further down.
            edges[SortedEdge(face.corners[(i + 1) % 3], face.corners[(i + 2) % 3])].push_back(static_cast<int>(h));
        }
        // The fourth index of an outer cell names no probe but the kind of its rows: -1 for cubic,
        // -2 for quadratic.
        cell.indices[3] = OuterCellRows(p, r, cell.matrix) ? -1 : -2;
        cell.neighbors[3] = face.innerCell;
        // Holds because all inner cells are already in the list and the outer ones follow in hull
        // order: with 5 inner cells, hull triangle 2 becomes cell 7.
        tetrahedra[face.innerCell].neighbors[face.innerCorner] = innerCount + static_cast<int>(h);
        tetrahedra.push_back(cell);
    }
    // Neighbours across inner faces, then the outer cells' across hull edges.
    for (const auto& entry : faces)
    {
        if (entry.second.size() != 2)
            continue;
        const auto& a = entry.second[0];
        const auto& b = entry.second[1];
        tetrahedra[a.first].neighbors[a.second] = b.first;
        tetrahedra[b.first].neighbors[b.second] = a.first;
    }
    for (size_t h = 0; h < hull.size(); ++h)
    {
        Tetrahedron& cell = tetrahedra[innerCount + h];
        for (int i = 0; i < 3; ++i)
        {
            // On a closed surface of triangles each edge has exactly two, this one and the
            // neighbour; any other count means there is no cell to link to.
            const std::vector<int>& sharing = edges[SortedEdge(cell.indices[(i + 1) % 3], cell.indices[(i + 2) % 3])];
            if (sharing.size() != 2)
            {
                error = "the hull is not closed";
                return false;
            }
            cell.neighbors[i] = innerCount + (sharing[0] == static_cast<int>(h) ? sharing[1] : sharing[0]);
        }
    }
    cells.SetTetrahedra(tetrahedra.begin(), tetrahedra.end());
    cells.SetHullRays(hullRays.begin(), hullRays.end());
    return true;
}

SphericalHarmonicsL2 PositionFieldProbe(const Vector3f& position)
{
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    // Each colour channel has nine coefficients in a row, so 0, 9 and 18 are the first ones of
    // red, green and blue.
    probe.sh[0] = position.x;
    probe.sh[9] = position.y;
    probe.sh[18] = position.z;
    return probe;
}

LightProbes* MakeLightProbes(const std::string& name, const std::vector<LightProbeSetSpec>& sets, const ProbeField& field, std::string& error,
                             int instanceID)
{
    LightProbeData data;
    std::vector<int> tetrahedralized;
    for (size_t s = 0; s < sets.size(); ++s)
    {
        ProbeSetIndex set;
        set.m_Hash = sets[s].hash;
        // The set starts where the previous ones end: sets of 5 and 3 positions get offsets 0 and
        // 5.
        set.m_Offset = static_cast<int32_t>(data.m_Positions.size());
        set.m_Size = static_cast<int32_t>(sets[s].positions.size());
        data.m_ProbeSets.push_back(set);
        for (const Vector3f& position : sets[s].positions)
        {
            // The index is taken before the position is added, so it is the place the position is
            // about to get.
            if (sets[s].tetrahedralized)
                tetrahedralized.push_back(static_cast<int>(data.m_Positions.size()));
            data.m_Positions.push_back(position);
        }
        if (!sets[s].tetrahedralized)
            data.m_NonTetrahedralizedProbeSetIndexMap.push_back(std::make_pair(sets[s].hash, static_cast<int32_t>(s)));
    }
    data.SortNonTetrahedralizedMap();
    // Runs before the object is produced, so a refused set of probes leaves nothing to destroy.
    // With no tetrahedralised probes the cells stay empty, which is no error.
    if (!tetrahedralized.empty() && !BuildProbeTetrahedralization(data.m_Positions, tetrahedralized, data.m_Tetrahedralization, error))
        return nullptr;
    LightProbes* probes = static_cast<LightProbes*>(Object::Produce(kLightProbesClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (probes == nullptr)
    {
        error = "the light probes class is not registered";
        return nullptr;
    }
    probes->SetName(name.c_str());
    probes->SetLightProbeData(data);
    // One probe per position in the same order, since coefficients and positions are matched by
    // index.
    std::vector<SphericalHarmonicsL2> baked;
    for (const Vector3f& position : data.m_Positions)
        baked.push_back(field(position));
    probes->SetBakedCoefficients(baked.data(), static_cast<int>(baked.size()));
    return probes;
}

LightmapSettings* MakeLightmapSettings(const LightmapSettingsSpec& spec, int instanceID)
{
    LightmapSettings* settings =
        static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return nullptr;
    settings->Reset();
    // A negative count is treated as no lightmaps, as the cast to size_t would turn it into a huge
    // one.
    settings->SetLightmaps(dynamic_array<LightmapData>(static_cast<size_t>(std::max(spec.lightmaps, 0)), kMemTempAlloc));
    settings->SetLightmapsMode(spec.lightmapsMode);
    settings->GetGISettings().m_IndirectOutputScale = spec.indirectOutputScale;
    settings->SetLightProbes(spec.lightProbes);
    EnlightenSceneMapping mapping;
    // Each atlas holds a single system, so the atlas number also serves as its first system's
    // number: three atlases pair with systems 0, 1 and 2.
    for (int a = 0; a < spec.atlases; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.firstSystemId = a;
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation system;
        system.atlasIndex = a;
        mapping.GetSystems().push_back(system);
    }
    // Comes after the loop so that the tables are built from the complete lists, and before the
    // mapping is handed to the settings.
    mapping.BuildRemapTables();
    settings->SetEnlightenSceneMapping(mapping);
    return settings;
}

LightProbeGroup* MakeLightProbeGroup(int instanceID)
{
    LightProbeGroup* group = static_cast<LightProbeGroup*>(Object::Produce(kLightProbeGroupClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    // A failed Produce is passed on as null, without a reason, so the caller has to check.
    if (group != nullptr)
        group->Reset();
    return group;
}
