// Height fields: samples copied from the descriptor (heights, split flags and
// triangle materials), the Bullet terrain shape's transposed copy and its
// triangles, rays walked cell by cell in double precision, and bounds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// 33,554,432 samples; a field of 8192 by 4096 sits exactly on the limit and is accepted.
constexpr uint64_t kMaxHeightFieldSamples = uint64_t(1) << 25;

bool PositiveScale(PxReal value)
{
    return std::isfinite(value) && value > 0.0f;
}
}  // namespace

bool PxHeightFieldGeometry::isValid() const
{
    // Zero scales must be refused because RayHeightField divides by the row and column scales.
    return heightField != nullptr && PositiveScale(heightScale) && PositiveScale(rowScale) && PositiveScale(columnScale);
}

bool PxHeightFieldDesc::isValid() const
{
    // Two rows and two columns make one cell, the least that getHeight can work with, as it
    // subtracts 2 from unsigned counts. The product is taken in 64 bits: 65536 by 65536 would wrap
    // to 0 in 32 bits and pass.
    if (nbRows < 2 || nbColumns < 2 || uint64_t(nbRows) * nbColumns > kMaxHeightFieldSamples)
        return false;
    // A stride below the sample size would make neighbouring samples overlap; a larger one is fine
    // and its extra bytes are skipped.
    if (format != PxHeightFieldFormat::eS16_TM || samples.data == nullptr || samples.stride < sizeof(PxHeightFieldSample))
        return false;
    return std::isfinite(thickness) && std::isfinite(convexEdgeThreshold);
}

namespace bt
{
// Both arrays are sized from m_Count, so the class must declare m_Count before them, as members
// are initialised in declaration order.
HeightField::HeightField(PxU32 rows, PxU32 columns, const uint8_t* samples, PxU32 stride, PxReal thickness)
    : m_Rows(rows), m_Columns(columns), m_Count(size_t(rows) * columns), m_Samples(new Sample[m_Count]), m_Transposed(new short[m_Count]),
      m_Thickness(thickness)
{
    // A terrain's field is a megabyte and more, built at each load: the
    // samples are kept as the description lays them out, so a packed
    // description is one copy, and the arrays are not cleared before they are
    // written. The allocator answers null when it has no memory: the field is
    // then left without samples, which its maker refuses.
    if (!m_Samples || !m_Transposed)
    {
        // A zero count makes getTriangleMaterialIndex answer 0 instead of reading the absent
        // array.
        m_Count = 0;
        return;
    }
    if (stride == sizeof(Sample))
        std::memcpy(m_Samples.get(), samples, m_Count * sizeof(Sample));
    else
    {
        // Samples sit stride bytes apart: with a stride of 8, sample 3 starts at byte 24. memcpy
        // is used because the source need not be aligned for Sample.
        for (size_t i = 0; i < m_Count; ++i)
            std::memcpy(&m_Samples[i], samples + i * stride, sizeof(Sample));
    }
    // Bullet reads the heights column by column: transposed in tiles of 64 x
    // 64, so that neither side of the copy strides through the whole field.
    PxI16 low = m_Samples[0].height, high = low;
    const PxU32 kTile = 64;
    for (PxU32 r0 = 0; r0 < rows; r0 += kTile)
    {
        // The last tile is cut to the field: 100 rows give tiles of 64 and 36.
        const PxU32 rowEnd = std::min(rows, r0 + kTile);
        for (PxU32 c0 = 0; c0 < columns; c0 += kTile)
        {
            const PxU32 width = std::min(columns, c0 + kTile) - c0;
            for (PxU32 r = r0; r < rowEnd; ++r)
            {
                // Samples are stored row by row and the transposed heights column by column. With
                // 3 rows and 4 columns, row 1, column 2 is read at 1 * 4 + 2 = 6 and written at 2
                // * 3 + 1 = 7.
                const Sample* in = &m_Samples[size_t(r) * columns + c0];
                short* out = &m_Transposed[size_t(c0) * rows + r];
                // One step along the row in the source is a whole column, rows entries, in the
                // copy.
                for (PxU32 k = 0; k < width; ++k, out += rows)
                {
                    const PxI16 height = in[k].height;
                    *out = height;
                    // The bounds are gathered in the same pass to avoid reading the field again.
                    low = height < low ? height : low;
                    high = height > high ? height : high;
                }
            }
        }
    }
    m_Min = low;
    m_Max = high;
}

// Overwrites a block of samples, taking the column before the row. Both arrays must change
// together: getHeight and rays read the samples, while the Bullet shape reads the transposed
// heights. A block wholly outside the field returns false and changes nothing.
bool HeightField::modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& subfield, bool shrinkBounds)
{
    if (subfield.format != PxHeightFieldFormat::eS16_TM || subfield.samples.data == nullptr || subfield.samples.stride < sizeof(PxHeightFieldSample))
        return false;
    // The block clipped to the field, in 64 bits so hostile starts cannot wrap.
    const int64_t rowBegin = std::max<int64_t>(0, startRow), rowEnd = std::min<int64_t>(m_Rows, int64_t(startRow) + subfield.nbRows);
    const int64_t columnBegin = std::max<int64_t>(0, startColumn), columnEnd = std::min<int64_t>(m_Columns, int64_t(startColumn) + subfield.nbColumns);
    if (rowBegin >= rowEnd || columnBegin >= columnEnd)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(subfield.samples.data);
    for (int64_t r = rowBegin; r < rowEnd; ++r)
    {
        for (int64_t c = columnBegin; c < columnEnd; ++c)
        {
            // Indexed from the unclipped start, so clipped samples are skipped, not shifted. With
            // startRow -2 and 5 subfield rows, field rows 0 to 2 are written from subfield rows 2
            // to 4.
            const size_t from = size_t(r - startRow) * subfield.nbColumns + size_t(c - startColumn);
            PxHeightFieldSample sample;
            std::memcpy(&sample, bytes + from * subfield.samples.stride, sizeof(sample));
            const size_t to = size_t(r) * m_Columns + size_t(c);
            m_Samples[to] = Sample{sample.height, sample.materialIndex0, sample.materialIndex1};
            m_Transposed[size_t(c) * m_Rows + size_t(r)] = sample.height;
        }
    }
    // Only a scan of the whole field can narrow the bounds. If the sole peak of 100 is lowered to
    // 40, this finds the new maximum.
    if (shrinkBounds)
    {
        m_Min = m_Max = m_Samples[0].height;
        for (size_t i = 1; i < m_Count; ++i)
        {
            m_Min = std::min(m_Min, m_Samples[i].height);
            m_Max = std::max(m_Max, m_Samples[i].height);
        }
    }
    else
    {
        // Without shrinking, the bounds can only widen: in the same case the maximum stays 100.
        // They still enclose every height, at the cost of a looser box.
        for (int64_t r = rowBegin; r < rowEnd; ++r)
        {
            for (int64_t c = columnBegin; c < columnEnd; ++c)
            {
                const PxI16 h = m_Samples[size_t(r) * m_Columns + size_t(c)].height;
                m_Min = std::min(m_Min, h);
                m_Max = std::max(m_Max, h);
            }
        }
    }
    return true;
}

PxU16 HeightField::getTriangleMaterialIndex(PxU32 triangle) const
{
    // Each sample owns two triangle numbers, 2s and 2s + 1. Triangle 13 belongs to sample 6 and
    // takes its second material.
    const size_t sample = triangle >> 1;
    if (sample >= m_Count)
        return 0;
    // Only the low seven bits are the index; the top bit is masked off.
    return PxU16(((triangle & 1) != 0 ? m_Samples[sample].material1 : m_Samples[sample].material0) & 0x7F);
}

// Gives the three corners of triangle k as {row, column} offsets within a cell. All four triangles
// are wound so that the cross product of their edges points up, which CellHit::Test relies on to
// tell the upper side from the lower. The order also fixes which corners the hit's u and v refer
// to.
const int (&HeightField::Corners(bool splitAtCorner, int k))[3][2]
{
    // Split from (0, 0) to (1, 1): the first triangle holds corner (1, 0).
    static const int corner[2][3][2] = {{{1, 0}, {0, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}}};
    // Split from (1, 0) to (0, 1): the first triangle holds corner (0, 0).
    static const int across[2][3][2] = {{{0, 0}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {1, 1}}};
    return splitAtCorner ? corner[k] : across[k];
}

// Takes a position in sample units and returns an unscaled height. Positions outside are clamped
// to the border, and non-finite ones count as 0.
PxReal HeightField::getHeight(PxReal row, PxReal column) const
{
    const double x = std::isfinite(row) ? std::max(0.0, std::min(double(row), double(m_Rows - 1))) : 0.0;
    const double z = std::isfinite(column) ? std::max(0.0, std::min(double(column), double(m_Columns - 1))) : 0.0;
    // The cell index stops at the last cell, so the far border is read with a fraction of 1: with
    // 10 rows, row 9 becomes cell 8 and fx 1.
    const PxU32 r = std::min(PxU32(x), m_Rows - 2), c = std::min(PxU32(z), m_Columns - 2);
    const double fx = x - r, fz = z - c;
    const double h00 = getSampleHeight(r, c), h10 = getSampleHeight(r + 1, c), h01 = getSampleHeight(r, c + 1), h11 = getSampleHeight(r + 1, c + 1);
    if (SplitsAtCorner(r, c))
    {
        // Above or on the diagonal the plane runs through corners (0, 0), (1, 0) and (1, 1). With
        // heights 0, 10 and 30, fx 0.5 and fz 0.25 give 5 + 5 = 10.
        if (fx >= fz)
            return PxReal(h00 + fx * (h10 - h00) + fz * (h11 - h10));
        return PxReal(h00 + fz * (h01 - h00) + fx * (h11 - h01));
    }
    if (fx + fz <= 1.0)
        return PxReal(h00 + fx * (h10 - h00) + fz * (h01 - h00));
    // The far triangle is measured back from corner (1, 1). With h11 = 8 and h01 = h10 = 4, fx =
    // fz = 0.75 gives 8 - 1 - 1 = 6.
    return PxReal(h11 + (1.0 - fx) * (h01 - h11) + (1.0 - fz) * (h10 - h11));
}

// The box starts at the first sample, not at the field's centre. It spans one interval fewer than
// there are samples: 5 rows at a row scale of 2 reach to 8.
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
    // Set to the farthest allowed t before the first test, then lowered by each hit, so a farther
    // triangle cannot replace a nearer one.
    double best;
    bool bothSides;
    int triangle = -1;
    // u and v are the weights of the second and third vertices. The normal is left unnormalised
    // here, since only the final hit needs it.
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
        // Equals minus the direction's dot product with the edges' cross product, so zero means
        // the ray runs parallel to the triangle.
        const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
        // Positive when the ray meets the upper side.
        if (det == 0.0 || (det < 0.0 && !bothSides))
            return;
        const double inv = 1.0 / det;
        const double tv[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
        const double bu = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) * inv;
        // The limits are inclusive, here and for bv, so a ray on an edge shared by two triangles
        // is not excluded by either.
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

// Clips the ray to the field's box, then visits the cells under it in order until one is hit.
// Origin and direction are in the field's own space, with the first sample at x = z = 0, and t is
// in units of the direction's length. The outputs are written only when it returns true.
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
        // Gives the box some thickness even when the field is flat, and keeps rays along its
        // border from being lost to rounding.
        const double margin = 1e-6 * (hi[i] - lo[i]) + 1e-6;
        const double a = lo[i] - margin, b = hi[i] + margin;
        // No motion on this axis: dividing would give infinities or NaN, so it is enough that the
        // origin lies between the two planes.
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
    // Negated so that a NaN limit also counts as a miss.
    if (!(t0 <= t1))
        return false;

    // Cells along the ray's track in sample units, nearest first.
    const double gx = (o[0] + d[0] * t0) / rs, gz = (o[2] + d[2] * t0) / cs;
    const double dx = d[0] / rs, dz = d[2] / cs;
    // Clamped because the entry point may lie on the far border or slightly outside, through the
    // margin. With 10 rows, a gx of 9.0 starts in cell 8.
    long r = std::max(0L, std::min(long(rows) - 2, long(std::floor(gx))));
    long c = std::max(0L, std::min(long(columns) - 2, long(std::floor(gz))));
    const int stepR = dx > 0.0 ? 1 : -1, stepC = dz > 0.0 ? 1 : -1;
    // The ray's t where it crosses the next row and column lines.
    auto crossing = [&](double line, double origin0, double slope) { return slope == 0.0 ? INFINITY : t0 + (line - origin0) / slope; };
    // Moving up, the next line is r + 1; moving down, it is r itself. With gx 2.25, dx 0.5 and t0
    // 0, the line at 3 is met at t = 1.5, and later ones follow every deltaR = 2.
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
        field.ForEachCellTriangle(PxU32(r), PxU32(c), [&](int triangle, const int(&corners)[3][2]) {
            double p[3][3];
            for (int i = 0; i < 3; ++i)
                vertex(r + corners[i][0], c + corners[i][1], p[i]);
            hit.Test(p[0], p[1], p[2], triangle);
        });
        // Cells come in the ray's order and a triangle stays within its cell's columns of space,
        // so the first cell with a hit holds the nearest one.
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
            // A vertical ray has both crossings at INFINITY, so it comes here and stops after its
            // single cell.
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
    // The length cannot be zero for an accepted hit: a triangle without area gives a zero det,
    // which Test refuses.
    double length = std::sqrt(hit.normal[0] * hit.normal[0] + hit.normal[1] * hit.normal[1] + hit.normal[2] * hit.normal[2]);
    double nx = hit.normal[0] / length, ny = hit.normal[1] / length, nz = hit.normal[2] / length;
    // The normal is turned to face the ray. This matters with bothSides: a ray going straight up
    // into level ground gets (0, -1, 0).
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
    HeightField* field = new HeightField(desc.nbRows, desc.nbColumns, static_cast<const uint8_t*>(desc.samples.data), desc.samples.stride, desc.thickness);
    // The constructor signals lack of memory through absent samples, so the unusable field is
    // released here and reported below like a failed allocation.
    if (field != nullptr && !field->HasSamples())
    {
        field->release();
        field = nullptr;
    }
    if (field == nullptr)
        PXB_INVALID_PARAMETER("PxPhysics::createHeightField: no memory for the samples.");
    return field;
}

namespace
{
// Bullet's terrain shape with the field's triangles: the same cells within a
// box as Bullet visits, each split as its flag says, holes left out, and each
// triangle passed with its field index (part 0).
class FieldShape final : public btHeightfieldTerrainShape
{
public:
    // The base class keeps the pointer to the transposed heights instead of copying them, so the
    // field must outlive the shape. The 1 selects y as the up axis.
    FieldShape(const HeightField& field, float heightScale, float low, float high)
        : btHeightfieldTerrainShape(int(field.getNbRows()), int(field.getNbColumns()), field.Transposed(), heightScale, low, high, 1, false),
          m_Field(field)
    {
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override
    {
        // The box arrives scaled and centred on the shape. Dividing by the scaling and adding the
        // local origin brings it to Bullet's grid units.
        const btVector3 inverse(1.0f / m_localScaling[0], 1.0f / m_localScaling[1], 1.0f / m_localScaling[2]);
        const btVector3 localMin = aabbMin * inverse + m_localOrigin, localMax = aabbMax * inverse + m_localOrigin;
        int lo[3], hi[3];
        // The last argument picks the rounding, down for the minimum and up for the maximum, so
        // that the cell range covers the box.
        quantizeWithClamp(lo, localMin, 0);
        quantizeWithClamp(hi, localMax, 1);
        // Rows along Bullet's x (width), columns along z (length).
        const int startRow = std::max(0, lo[0] - 1), endRow = std::min(m_heightStickWidth - 1, hi[0] + 1);
        const int startColumn = std::max(0, lo[2] - 1), endColumn = std::min(m_heightStickLength - 1, hi[2] + 1);
        for (int c = startColumn; c < endColumn; ++c)
        {
            for (int r = startRow; r < endRow; ++r)
            {
                m_Field.ForEachCellTriangle(PxU32(r), PxU32(c), [&](int triangle, const int(&corners)[3][2]) {
                    btVector3 vertices[3];
                    for (int i = 0; i < 3; ++i)
                        getVertex(r + corners[i][0], c + corners[i][1], vertices[i]);
                    callback->processTriangle(vertices, 0, triangle);
                });
            }
        }
    }

private:
    const HeightField& m_Field;
};
}  // namespace

// Returns a new shape that the caller has to delete. The height limits are scaled here because
// Bullet expects them in final units.
btCollisionShape* MakeHeightFieldShape(const HeightField& field, const PxHeightFieldGeometry& geometry)
{
    const float low = float(field.MinHeight()) * geometry.heightScale;
    const float high = float(field.MaxHeight()) * geometry.heightScale;
    FieldShape* shape = new FieldShape(field, geometry.heightScale, low, high);
    // The y scaling stays 1 because heightScale already went to the constructor; giving it here
    // too would apply it twice.
    shape->setLocalScaling(btVector3(geometry.rowScale, 1.0f, geometry.columnScale));
    return shape;
}
}  // namespace bt
}  // namespace physx
