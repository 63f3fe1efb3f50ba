// Height fields: samples copied from the descriptor, the Bullet terrain shape's
// transposed copy, rays walked cell by cell in double precision, and bounds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
constexpr uint64_t kMaxHeightFieldSamples = uint64_t(1) << 25;

bool PositiveScale(PxReal value)
{
    return std::isfinite(value) && value > 0.0f;
}
}  // namespace

bool PxHeightFieldGeometry::isValid() const
{
    return heightField != nullptr && PositiveScale(heightScale) && PositiveScale(rowScale) && PositiveScale(columnScale);
}

bool PxHeightFieldDesc::isValid() const
{
    if (nbRows < 2 || nbColumns < 2 || uint64_t(nbRows) * nbColumns > kMaxHeightFieldSamples)
        return false;
    if (format != PxHeightFieldFormat::eS16_TM || samples.data == nullptr || samples.stride < sizeof(PxHeightFieldSample))
        return false;
    return std::isfinite(thickness) && std::isfinite(convexEdgeThreshold);
}

namespace bt
{
HeightField::HeightField(PxU32 rows, PxU32 columns, std::vector<PxI16> heights, PxReal thickness)
    : m_Rows(rows), m_Columns(columns), m_Heights(std::move(heights)), m_Thickness(thickness)
{
    m_Transposed.resize(m_Heights.size());
    for (PxU32 r = 0; r < rows; ++r)
        for (PxU32 c = 0; c < columns; ++c)
            m_Transposed[size_t(c) * rows + r] = m_Heights[size_t(r) * columns + c];
    const auto range = std::minmax_element(m_Heights.begin(), m_Heights.end());
    m_Min = *range.first;
    m_Max = *range.second;
}

PxReal HeightField::getHeight(PxReal row, PxReal column) const
{
    const double x = std::isfinite(row) ? std::max(0.0, std::min(double(row), double(m_Rows - 1))) : 0.0;
    const double z = std::isfinite(column) ? std::max(0.0, std::min(double(column), double(m_Columns - 1))) : 0.0;
    const PxU32 r = std::min(PxU32(x), m_Rows - 2), c = std::min(PxU32(z), m_Columns - 2);
    const double fx = x - r, fz = z - c;
    const double h00 = getSampleHeight(r, c), h10 = getSampleHeight(r + 1, c), h01 = getSampleHeight(r, c + 1), h11 = getSampleHeight(r + 1, c + 1);
    if (fx + fz <= 1.0)
        return PxReal(h00 + fx * (h10 - h00) + fz * (h01 - h00));
    return PxReal(h11 + (1.0 - fx) * (h01 - h11) + (1.0 - fz) * (h10 - h11));
}

void HeightFieldBounds(const PxHeightFieldGeometry& geometry, PxVec3& lo, PxVec3& hi)
{
    const HeightField& field = *static_cast<const HeightField*>(geometry.heightField);
    lo = PxVec3(0.0f, float(field.MinHeight()) * geometry.heightScale, 0.0f);
    hi = PxVec3(float(field.getNbRows() - 1) * geometry.rowScale, float(field.MaxHeight()) * geometry.heightScale,
                float(field.getNbColumns() - 1) * geometry.columnScale);
}

namespace
{
// Möller–Trumbore in double against one triangle; keeps the nearest hit.
struct CellHit
{
    double o[3], d[3];
    double best;
    bool bothSides;
    int triangle = -1;
    double u = 0.0, v = 0.0, normal[3] = {0.0, 0.0, 0.0};

    void Test(const double* p0, const double* p1, const double* p2, int index)
    {
        double e1[3], e2[3];
        for (int i = 0; i < 3; ++i)
        {
            e1[i] = p1[i] - p0[i];
            e2[i] = p2[i] - p0[i];
        }
        const double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
        // Positive when the ray meets the upper side.
        if (det == 0.0 || (det < 0.0 && !bothSides))
            return;
        const double inv = 1.0 / det;
        const double tv[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
        const double bu = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) * inv;
        if (bu < 0.0 || bu > 1.0)
            return;
        const double qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
        const double bv = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) * inv;
        if (bv < 0.0 || bu + bv > 1.0)
            return;
        const double at = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) * inv;
        if (at < 0.0 || at > best)
            return;
        best = at;
        triangle = index;
        u = bu;
        v = bv;
        normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
        normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
        normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
    }
};
}  // namespace

bool RayHeightField(const PxHeightFieldGeometry& geometry, const PxVec3& origin, const PxVec3& direction, float maxDist, bool bothSides, float& t,
                    PxVec3& n, PxU32& face, float& u, float& v)
{
    const HeightField& field = *static_cast<const HeightField*>(geometry.heightField);
    const PxU32 rows = field.getNbRows(), columns = field.getNbColumns();
    const double rs = geometry.rowScale, hs = geometry.heightScale, cs = geometry.columnScale;
    const double o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    // The part of the ray inside the field's box.
    const double lo[3] = {0.0, field.MinHeight() * hs, 0.0};
    const double hi[3] = {(rows - 1) * rs, field.MaxHeight() * hs, (columns - 1) * cs};
    double t0 = 0.0, t1 = maxDist;
    for (int i = 0; i < 3; ++i)
    {
        const double margin = 1e-6 * (hi[i] - lo[i]) + 1e-6;
        const double a = lo[i] - margin, b = hi[i] + margin;
        if (d[i] == 0.0)
        {
            if (o[i] < a || o[i] > b)
                return false;
            continue;
        }
        double ta = (a - o[i]) / d[i], tb = (b - o[i]) / d[i];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1))
        return false;

    // Cells along the ray's track in sample units, nearest first.
    const double gx = (o[0] + d[0] * t0) / rs, gz = (o[2] + d[2] * t0) / cs;
    const double dx = d[0] / rs, dz = d[2] / cs;
    long r = std::max(0L, std::min(long(rows) - 2, long(std::floor(gx))));
    long c = std::max(0L, std::min(long(columns) - 2, long(std::floor(gz))));
    const int stepR = dx > 0.0 ? 1 : -1, stepC = dz > 0.0 ? 1 : -1;
    // The ray's t where it crosses the next row and column lines.
    auto crossing = [&](double line, double origin0, double slope) { return slope == 0.0 ? INFINITY : t0 + (line - origin0) / slope; };
    double nextR = crossing(double(r + (stepR > 0 ? 1 : 0)), gx, dx);
    double nextC = crossing(double(c + (stepC > 0 ? 1 : 0)), gz, dz);
    const double deltaR = dx == 0.0 ? INFINITY : std::fabs(1.0 / dx), deltaC = dz == 0.0 ? INFINITY : std::fabs(1.0 / dz);

    CellHit hit;
    for (int i = 0; i < 3; ++i)
    {
        hit.o[i] = o[i];
        hit.d[i] = d[i];
    }
    hit.best = t1;
    hit.bothSides = bothSides;
    auto vertex = [&](long row, long column, double* p) {
        p[0] = row * rs;
        p[1] = field.getSampleHeight(PxU32(row), PxU32(column)) * hs;
        p[2] = column * cs;
    };
    for (;;)
    {
        double p00[3], p01[3], p10[3], p11[3];
        vertex(r, c, p00);
        vertex(r, c + 1, p01);
        vertex(r + 1, c, p10);
        vertex(r + 1, c + 1, p11);
        const int base = int(2 * (size_t(r) * columns + size_t(c)));
        hit.Test(p00, p01, p10, base);
        hit.Test(p10, p01, p11, base + 1);
        if (hit.triangle >= 0)
            break;
        // On to the neighbouring cell the ray enters first.
        if (nextR < nextC)
        {
            if (nextR > t1)
                break;
            r += stepR;
            nextR += deltaR;
        }
        else
        {
            if (nextC > t1)
                break;
            c += stepC;
            nextC += deltaC;
        }
        if (r < 0 || c < 0 || r > long(rows) - 2 || c > long(columns) - 2)
            break;
    }
    if (hit.triangle < 0 || hit.best > maxDist)
        return false;
    t = float(hit.best);
    double length = std::sqrt(hit.normal[0] * hit.normal[0] + hit.normal[1] * hit.normal[1] + hit.normal[2] * hit.normal[2]);
    double nx = hit.normal[0] / length, ny = hit.normal[1] / length, nz = hit.normal[2] / length;
    if (nx * d[0] + ny * d[1] + nz * d[2] > 0.0)
    {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    n = PxVec3(float(nx), float(ny), float(nz));
    face = PxU32(hit.triangle);
    u = float(hit.u);
    v = float(hit.v);
    return true;
}

PxHeightField* Physics::createHeightField(const PxHeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        PXB_INVALID_PARAMETER("PxPhysics::createHeightField: desc.isValid() failed!");
        return nullptr;
    }
    std::vector<PxI16> heights(size_t(desc.nbRows) * desc.nbColumns);
    const uint8_t* bytes = static_cast<const uint8_t*>(desc.samples.data);
    for (size_t i = 0; i < heights.size(); ++i)
    {
        PxHeightFieldSample sample;
        std::memcpy(&sample, bytes + i * desc.samples.stride, sizeof(sample));
        heights[i] = sample.height;
    }
    return new HeightField(desc.nbRows, desc.nbColumns, std::move(heights), desc.thickness);
}
}  // namespace bt
}  // namespace physx
