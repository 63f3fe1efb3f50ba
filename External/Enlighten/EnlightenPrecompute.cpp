/*
 * Samples rectangles into clusters and casts rays between them to build the data the solver reads.
 * Quads are stacked top to bottom in one texel image and their clusters numbered in that order;
 * the numbering ties together the texel maps, form factors, input points and areas.
 * PrecomputeProbeSet works on finished systems, since it needs their centres, normals and areas.
 * Ray tests go through Blocked, which ignores hits close to either end.
 */
#include "External/Enlighten/EnlightenPrecompute.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
constexpr float kPi = 3.14159265358979f;
// Distance by which ray ends are lifted off their surfaces and within which hits are ignored, so
// that a quad does not shadow its own clusters.
constexpr float kRayBias = 1e-3f;

struct V3
{
    float x, y, z;
};
V3 Make(const float* v) { return {v[0], v[1], v[2]}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Normalize(V3 a)
{
    float l = Length(a);
    return l > 0 ? a * (1.0f / l) : a;
}

// Whether the open segment from a to b crosses one of the rectangles.
bool Blocked(V3 a, V3 b, const std::vector<PrecomputeQuad>& quads)
{
    V3 d = b - a;
    float length = Length(d);
    if (length <= 2 * kRayBias)
        return false;
    for (const PrecomputeQuad& q : quads)
    {
        V3 o = Make(q.corner), u = Make(q.edgeU), v = Make(q.edgeV);
        V3 n = Cross(u, v);
        float denom = Dot(n, d);
        // A segment parallel to the quad's plane, or a quad without area, gives no usable t.
        if (std::fabs(denom) < 1e-12f)
            continue;
        float t = Dot(n, o - a) / denom;
        // t is a fraction of the segment, t * length a distance: on a segment of length 1 only
        // hits between 0.001 and 0.999 count.
        if (t * length <= kRayBias || t * length >= length - kRayBias)
            continue;
        V3 p = a + d * t - o;
        // The hit as fractions of the two edges, each found on its own because the edges are
        // perpendicular. Hits exactly on the border do not block.
        float su = Dot(p, u) / Dot(u, u), sv = Dot(p, v) / Dot(v, v);
        if (su > 0 && su < 1 && sv > 0 && sv < 1)
            return true;
    }
    return false;
}

// This order is the layout of the openness bytes; the solver's axis table has to match it.
const V3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
constexpr float kFar = 1000.0f;
// An empty row between two quads' texels: the edges drawn around one chart
// (the runtime also draws its charts' outlines) land in it, not in the next.
constexpr int kGutterRows = 1;
}  // namespace

PrecomputedSystem PrecomputeSystem(const Geo::GeoGuid& guid, const std::vector<PrecomputeQuad>& quads,
                                   const std::vector<PrecomputeQuad>& occluders)
{
    std::vector<PrecomputeQuad> blockers = quads;
    blockers.insert(blockers.end(), occluders.begin(), occluders.end());

    PrecomputedSystem out;
    DataHeader header = {};
    header.solverType = SOLVER_SSE;
    header.guid = guid;
    out.core.header = header;
    out.workspace.header = header;
    out.albedo.header = header;

    const QuadRect layout = GetQuadRect(quads, 0);
    const int width = layout.width, height = layout.height;
    int clusters = 0;
    // -1 marks texels without a cluster: the gutter rows and the columns beyond a quad narrower
    // than the widest one.
    std::vector<int> texelCluster(size_t(width) * height, -1);
    std::vector<int> albedoCluster(size_t(width) * 2 * height * 2, -1);
    std::vector<int> albedoInstance(albedoCluster.size(), -1);
    int row = 0;
    for (const PrecomputeQuad& q : quads)
    {
        int instance = -1;
        if (q.instance != Geo::GeoGuid::Invalid)
        {
            auto known = std::find(out.albedo.instances.begin(), out.albedo.instances.end(), q.instance);
            // Taken before the push: for an unseen instance the distance to the end equals the
            // index it is about to get.
            instance = int(known - out.albedo.instances.begin());
            if (known == out.albedo.instances.end())
                out.albedo.instances.push_back(q.instance);
        }
        V3 o = Make(q.corner), u = Make(q.edgeU), v = Make(q.edgeV);
        V3 n = Normalize(Cross(u, v));
        // Clusters of a quad share its area equally: a 4 by 2 quad with 8 clusters gives 1 each.
        // Both cluster counts must be positive.
        float area = Length(Cross(u, v)) / float(q.clustersU * q.clustersV);
        for (int j = 0; j < q.clustersV; ++j)
            for (int i = 0; i < q.clustersU; ++i)
            {
                int c = clusters++;
                out.clusterQuad.push_back(int32_t(&q - quads.data()));
                V3 centre = o + u * ((i + 0.5f) / q.clustersU) + v * ((j + 0.5f) / q.clustersV);
                out.centres.insert(out.centres.end(), {centre.x, centre.y, centre.z});
                out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
                out.areas.push_back(area);
                texelCluster[size_t(row + j) * width + i] = c;
                for (int sy = 0; sy < 2; ++sy)
                    for (int sx = 0; sx < 2; ++sx)
                    {
                        albedoCluster[size_t((row + j) * 2 + sy) * width * 2 + i * 2 + sx] = c;
                        albedoInstance[size_t((row + j) * 2 + sy) * width * 2 + i * 2 + sx] = instance;
                        // The four points sit at 0.25 and 0.75 of the cluster along each edge, so
                        // their mean is its centre.
                        V3 p = o + u * ((i + 0.25f + 0.5f * sx) / q.clustersU) + v * ((j + 0.25f + 0.5f * sy) / q.clustersV);
                        InputPoint point = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, c};
                        out.workspace.points.push_back(point);
                    }
            }
        row += q.clustersV + kGutterRows;
    }

    RadSystemCore& core = out.core;
    core.outputWidth = width;
    core.outputHeight = height;
    core.albedoWidth = width * 2;
    core.albedoHeight = height * 2;
    core.numClusters = clusters;
    core.texelCluster = texelCluster;
    // rowStart has one entry more than there are clusters: the factors of cluster i run from
    // rowStart[i] up to rowStart[i + 1].
    core.rowStart.push_back(0);
    for (int i = 0; i < clusters; ++i)
    {
        V3 ci = Make(&out.centres[i * 3]), ni = Make(&out.normals[i * 3]);
        std::vector<FormFactor> row;
        float sum = 0;
        for (int j = 0; j < clusters; ++j)
        {
            if (i == j)
                continue;
            V3 cj = Make(&out.centres[j * 3]), nj = Make(&out.normals[j * 3]);
            V3 d = cj - ci;
            float r2 = Dot(d, d);
            if (r2 <= 0)
                continue;
            V3 dir = d * (1.0f / std::sqrt(r2));
            float cosI = Dot(ni, dir), cosJ = -Dot(nj, dir);
            // Both clusters must face each other; edge-on pairs, such as two on the same quad, and
            // back-facing ones exchange no light.
            if (cosI <= 0 || cosJ <= 0)
                continue;
            if (Blocked(ci + ni * kRayBias, cj + nj * kRayBias, blockers))
                continue;
            // The point-to-disc form factor: bounded for near neighbours.
            float f = cosI * cosJ * out.areas[j] / (kPi * r2 + out.areas[j]);
            // The direction points from the receiver towards the source. With unit area, unit
            // distance and both cosines 1, f is 1 / (pi + 1), about 0.241.
            row.push_back(FormFactor{j, f, {dir.x, dir.y, dir.z}});
            // Keeping the row's sum below 1 makes repeated bounces shrink as long as albedo and
            // bounce scale do not exceed 1.
            sum += f;
        }
        // A receiver cannot gather more than all the light around it.
        if (sum > 0.999f)
            for (FormFactor& f : row)
                f.value *= 0.999f / sum;
        core.formFactors.insert(core.formFactors.end(), row.begin(), row.end());
        core.rowStart.push_back(int32_t(core.formFactors.size()));
    }

    out.workspace.numClusters = clusters;
    size_t points = out.workspace.points.size();
    std::vector<uint8_t> vis(GetVisibilityBlockSize(int32_t(points)), 0);
    auto* block = reinterpret_cast<PrecomputedVisibilityData*>(vis.data());
    block->header = header;
    block->header.magic = kMagicVisibility;
    block->header.version = kDataVersion;
    block->numPoints = int32_t(points);
    for (size_t p = 0; p < points; ++p)
    {
        V3 pos = Make(out.workspace.points[p].position), n = Make(out.workspace.points[p].normal);
        for (int a = 0; a < 6; ++a)
        {
            bool open = Dot(n, kAxes[a]) > 0 && !Blocked(pos + n * kRayBias, pos + kAxes[a] * kFar, blockers);
            block->openness[p * 6 + a] = open ? 255 : 0;
        }
    }
    out.visibility = vis;

    out.albedo.width = width * 2;
    out.albedo.height = height * 2;
    out.albedo.texelCluster = albedoCluster;
    out.albedo.texelInstance = albedoInstance;
    return out;
}

// Quads of 2 and 3 rows give row 3 and height 6 for q = 1: a gutter follows each quad but the
// last. An index past the end gives a row equal to the height.
QuadRect GetQuadRect(const std::vector<PrecomputeQuad>& quads, size_t q)
{
    QuadRect rect = {0, 0, 0};
    for (size_t i = 0; i < quads.size(); ++i)
    {
        rect.width = std::max(rect.width, quads[i].clustersU);
        const int rows = quads[i].clustersV + (i + 1 < quads.size() ? kGutterRows : 0);
        if (i < q)
            rect.row += rows;
        rect.height += rows;
    }
    return rect;
}

RadProbeSetCore PrecomputeProbeSet(const Geo::GeoGuid& guid, const std::vector<float>& positions,
                                   const std::vector<const PrecomputedSystem*>& systems, const std::vector<PrecomputeQuad>& occluders)
{
    RadProbeSetCore core;
    core.header = DataHeader{};
    core.header.solverType = SOLVER_SSE;
    core.header.guid = guid;
    core.numProbes = int32_t(positions.size() / 3);
    for (const PrecomputedSystem* s : systems)
        core.systems.push_back(s->core.header.guid);
    core.probeStart.push_back(0);
    // The constants of the first two real spherical harmonic bands.
    const float kY0 = 0.282095f, kY1 = 0.488603f;
    for (int p = 0; p < core.numProbes; ++p)
    {
        V3 at = Make(&positions[p * 3]);
        for (size_t s = 0; s < systems.size(); ++s)
        {
            const PrecomputedSystem& sys = *systems[s];
            for (int c = 0; c < sys.core.numClusters; ++c)
            {
                V3 cj = Make(&sys.centres[c * 3]), nj = Make(&sys.normals[c * 3]);
                V3 d = cj - at;
                float r2 = Dot(d, d);
                if (r2 <= 0)
                    continue;
                V3 dir = d * (1.0f / std::sqrt(r2));
                float cosJ = -Dot(nj, dir);
                // Only the rectangles in occluders block here; the systems' own quads do not,
                // unless the caller lists them as well.
                if (cosJ <= 0 || Blocked(at, cj + nj * kRayBias, occluders))
                    continue;
                // Radiance B / pi over the cluster's solid angle, projected on the basis.
                float omega = std::min(2 * kPi, sys.areas[c] * cosJ / r2);
                // The solid angle is capped at a hemisphere for probes close to a cluster. Area 1
                // seen head-on from distance 2 gives omega 0.25 and w of about 0.08.
                float w = omega / kPi;
                core.weights.push_back(ProbeWeight{int32_t(s), c, {w * kY0, w * kY1 * dir.x, w * kY1 * dir.y, w * kY1 * dir.z}});
            }
        }
        core.probeStart.push_back(int32_t(core.weights.size()));
    }
    return core;
}
}  // namespace Enlighten
