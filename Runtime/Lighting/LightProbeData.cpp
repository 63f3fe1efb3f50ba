/*
 * Checks stored light probe data, looks up probe sets by hash and finds which cell of the
 * tetrahedralisation holds a position. After a load, Validate must pass and
 * SortNonTetrahedralizedMap must run before the queries, which index the arrays unchecked and
 * bisect the map. The walk computes a position's weights in one cell, crosses the face opposite
 * the smallest weight while one is negative, and repeats. Outer cells get their weights by solving
 * a cubic or quadratic for how far the hull triangle must be pushed along its rays to reach the
 * position. The queries change no member, so they share no mutable state.
 */
#include "Runtime/Lighting/LightProbeData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Lighting/LightProbeUtils.h"

namespace
{
uint64_t LittleEndianHalf(const Hash128& hash, int half)
{
    // Starting at the highest byte makes the result independent of the machine's byte order: bytes
    // 1, 2 and then zeros give 0x0201, which is 513.
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | hash.hashData.bytes[half * 8 + i];
    return value;
}

bool PairKeyLess(const std::pair<Hash128, int32_t>& entry, const Hash128& key)
{
    return Hash128Less(entry.first, key);
}

bool IsFiniteRow(const Matrix3x4f& m)
{
    for (float value : m.m_Data)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool AllFinite(const dynamic_array<Vector3f>& points)
{
    for (const Vector3f& p : points)
    {
        if (!IsFinite(p))
            return false;
    }
    return true;
}

bool IndexIn(int32_t index, size_t count)
{
    return index >= 0 && static_cast<uint64_t>(index) < count;
}
}  // namespace

bool Hash128Less(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = LittleEndianHalf(a, 0), b0 = LittleEndianHalf(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return LittleEndianHalf(a, 1) < LittleEndianHalf(b, 1);
}

// ---------------------------------------------------------------------------
// Cells

Matrix3x4f::Matrix3x4f()
{
    std::fill(m_Data, m_Data + 12, 0.0f);
}

Matrix3x4f::Matrix3x4f(const Matrix3x3f& m)
{
    std::copy(m.m_Data, m.m_Data + 9, m_Data);
    std::fill(m_Data + 9, m_Data + 12, 0.0f);
}

// With a fourth index of 0, a default cell counts as an inner cell, since outer cells are marked
// by a negative one.
Tetrahedron::Tetrahedron()
{
    std::fill(indices, indices + 4, 0);
    std::fill(neighbors, neighbors + 4, 0);
}

void ProbeSetTetrahedralization::Clear()
{
    m_Tetrahedra.clear_dealloc();
    m_HullRays.clear_dealloc();
}

Hash128 ProbeSetTetrahedralization::GetHash() const
{
    // Each call takes the previous result as its seed through the same two variables, so the order
    // of cells and rays affects the hash.
    uint64_t first = 0, second = 0;
    for (const Tetrahedron& cell : m_Tetrahedra)
        SpookyHash::Hash128(&cell, sizeof(Tetrahedron), &first, &second);
    for (const Vector3f& ray : m_HullRays)
        SpookyHash::Hash128(&ray, sizeof(Vector3f), &first, &second);
    Hash128 hash;
    for (int i = 0; i < 8; ++i)
    {
        // Written low byte first, so LittleEndianHalf reads the same two numbers back on any
        // machine.
        hash.hashData.bytes[i] = static_cast<uint8_t>(first >> (8 * i));
        hash.hashData.bytes[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    return hash;
}

// ---------------------------------------------------------------------------
// Probe data

bool LightProbeData::GetPosition(unsigned int index, const Vector3f*& position) const
{
    if (index >= m_Positions.size())
        return false;
    position = &m_Positions[index];
    return true;
}

void LightProbeData::Clear()
{
    m_Tetrahedralization.Clear();
    m_ProbeSets.clear_dealloc();
    m_Positions.clear_dealloc();
    m_NonTetrahedralizedProbeSetIndexMap.clear_dealloc();
}

// Each failure sets the reason and returns false through one comma expression. Empty arrays pass,
// and reason is then left unwritten.
bool LightProbeData::Validate(const char*& reason) const
{
    const size_t probes = m_Positions.size();
    const size_t cells = m_Tetrahedralization.m_Tetrahedra.size();
    const size_t rays = m_Tetrahedralization.m_HullRays.size();
    for (const Tetrahedron& cell : m_Tetrahedralization.m_Tetrahedra)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!IndexIn(cell.indices[i], probes))
                return (reason = "a cell names a probe that does not exist"), false;
            // Rays are looked up by probe index, not by hull order, so the ray array must reach as
            // far as the highest probe index that an outer cell names.
            if (cell.IsOuterCell() && !IndexIn(cell.indices[i], rays))
                return (reason = "an outer cell's probe has no hull ray"), false;
        }
        if (!cell.IsOuterCell() && !IndexIn(cell.indices[3], probes))
            return (reason = "a cell names a probe that does not exist"), false;
        for (int i = 0; i < 4; ++i)
        {
            // All four neighbours are checked for outer cells as well, because the walk may leave
            // through any of them.
            if (!IndexIn(cell.neighbors[i], cells))
                return (reason = "a cell's neighbour does not exist"), false;
        }
        if (!IsFiniteRow(cell.matrix))
            return (reason = "a cell's matrix is not finite"), false;
    }
    if (!AllFinite(m_Positions) || !AllFinite(m_Tetrahedralization.m_HullRays))
        return (reason = "a position or hull ray is not finite"), false;
    for (const ProbeSetIndex& set : m_ProbeSets)
    {
        // The sum is formed in 64 bits: an offset of 2147483647 plus a size of 1 would overflow
        // 32-bit integers and could slip past the comparison.
        if (set.m_Offset < 0 || set.m_Size < 0 || static_cast<uint64_t>(set.m_Offset) + static_cast<uint64_t>(set.m_Size) > probes)
            return (reason = "a probe set lies outside the probes"), false;
    }
    for (const auto& entry : m_NonTetrahedralizedProbeSetIndexMap)
    {
        if (!IndexIn(entry.second, m_ProbeSets.size()))
            return (reason = "the non-tetrahedralised map names a probe set that does not exist"), false;
    }
    return true;
}

void LightProbeData::SortNonTetrahedralizedMap()
{
    // A stable sort keeps entries with equal hashes in their stored order, so the lookup, which
    // takes the first match, finds the one stored first.
    std::stable_sort(m_NonTetrahedralizedProbeSetIndexMap.begin(), m_NonTetrahedralizedProbeSetIndexMap.end(),
                     [](const std::pair<Hash128, int32_t>& a, const std::pair<Hash128, int32_t>& b) { return Hash128Less(a.first, b.first); });
}

std::pair<int32_t, int32_t> LightProbeData::GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const
{
    const auto* found = std::lower_bound(m_NonTetrahedralizedProbeSetIndexMap.begin(), m_NonTetrahedralizedProbeSetIndexMap.end(), hash, PairKeyLess);
    if (found == m_NonTetrahedralizedProbeSetIndexMap.end() || Hash128Less(hash, found->first))
        return std::make_pair(-1, 0);
    // The map value is used unchecked; Validate has established that it lies inside the probe
    // sets.
    const ProbeSetIndex& set = m_ProbeSets[found->second];
    return std::make_pair(set.m_Offset, set.m_Size);
}

// ---------------------------------------------------------------------------
// The walk

namespace
{
// The matrix gives three weights and the fourth is what they lack to 1, so the weights sum to 1 up
// to rounding. At P3 itself the offset is zero and the result is (0, 0, 0, 1). The matrix's fourth
// column plays no part here.
void InnerCellWeights(const Tetrahedron& cell, const Vector3f& p3, const Vector3f& position, Vector4f& weights)
{
    const Matrix3x4f& m = cell.matrix;
    const float dx = position.x - p3.x, dy = position.y - p3.y, dz = position.z - p3.z;
    weights.x = m.Get(0, 0) * dx + m.Get(0, 1) * dy + m.Get(0, 2) * dz;
    weights.y = m.Get(1, 0) * dx + m.Get(1, 1) * dy + m.Get(1, 2) * dz;
    weights.z = m.Get(2, 0) * dx + m.Get(2, 1) * dy + m.Get(2, 2) * dz;
    weights.w = 1.0f - weights.x - weights.y - weights.z;
}

// Strict comparisons: ties go to the later vertex.
int SmallestWeightVertex(const Vector4f& w)
{
    // For the (0, 0, 0, -1) of a position on the inner side of an outer cell this yields 3, which
    // leads to the inner cell behind the hull triangle. For (-0.5, -0.5, 1, 1) it yields 1. NaN
    // weights fail every comparison and also yield 3.
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.z < w.w)
        return 2;
    return 3;
}

double CubicAt(double a2, double a1, double a0, double t)
{
    return ((t + a2) * t + a1) * t + a0;
}

// The largest real root by bisection: every real root lies below the Cauchy
// bound; when the cubic has a local minimum at or below zero the largest root
// lies above it, otherwise below the local maximum.
double LargestCubicRootByBisection(double a2, double a1, double a0)
{
    const double bound = 1.0 + std::max(std::fabs(a2), std::max(std::fabs(a1), std::fabs(a0)));
    double low = -bound, high = bound;
    const double slopeDiscriminant = a2 * a2 - 3.0 * a1;
    if (slopeDiscriminant > 0.0)
    {
        const double s = std::sqrt(slopeDiscriminant);
        const double localMax = (-a2 - s) / 3.0, localMin = (-a2 + s) / 3.0;
        // For t^3 - 3t the local minimum is at 1 with value -2, so the search starts there and
        // finds 1.732. For t^3 - 3t + 3 the value at 1 is +1, so the search stays below the local
        // maximum at -1 and finds about -2.10.
        if (CubicAt(a2, a1, a0, localMin) <= 0.0)
            low = localMin;
        else
            high = localMax;
    }
    // The loop normally ends when no double lies strictly between the bounds. An infinite bound
    // makes the middle NaN, which meets neither break test, so the count ends the loop instead.
    for (int i = 0; i < 2100; ++i)
    {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high)
            break;
        if (CubicAt(a2, a1, a0, middle) > 0.0)
            high = middle;
        else
            low = middle;
    }
    return 0.5 * (low + high);
}
}  // namespace

double SolveOuterCellCubic(double a2, double a1, double a0)
{
    const double kThird = 0.3333333333333333;
    // Substituting t = u - h removes the squared term and leaves u^3 + 3k u + 2g = 0; the sign of
    // g^2 + k^3 then selects the formula. Both branches subtract h again at the end.
    const double h = a2 * kThird;
    const double k = a1 * kThird - h * h;
    const double g = a0 * 0.5 + (h * h * h - a1 * h * 0.5);
    const double discriminant = g * g + k * k * k;
    double root;
    if (discriminant >= 0.0)
    {
        const double q = std::sqrt(discriminant) - g;
        // pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
        // first. For t^3 - 8, k is 0 and g is -4, so q is 8, e is 2 and the root is 2.
        const double e = q > 0.0 ? std::pow(q, kThird) : -std::pow(-q, kThird);
        // With k = 0 and g >= 0 the formula divides 0 by 0: the cubic's one
        // real root comes from bisection instead.
        if (e == 0.0)
            return LargestCubicRootByBisection(a2, a1, a0);
        root = -h - k / e + e;
    }
    else
    {
        const double r = std::sqrt(-k * k * k);
        // Rounding can put the quotient a hair outside [-1, 1], where the
        // arccosine has no value; the boundary is the double root it meant.
        const double cosine = std::min(1.0, std::max(-1.0, -g / r));
        const double theta = std::acos(cosine);
        const double e = std::pow(r, kThird);
        // Here k is negative and e equals sqrt(-k), so the amplitude is 2e. A third of theta lies
        // between 0 and 60 degrees, which selects the largest of the three roots. For t^3 - 7t +
        // 6, with roots -3, 1 and 2, e is about 1.528, the cosine about 0.655 and the root 2.
        root = (e - k / e) * std::cos(theta * kThird) - h;
    }
    // Very large coefficients can overflow the squares and cubes above even where the cubic has a
    // finite root.
    if (!std::isfinite(root))
        return LargestCubicRootByBisection(a2, a1, a0);
    return root;
}

float SolveOuterCellQuadratic(float a2, float a1, float a0)
{
    if (std::fabs(a2) < 1e-5f)
        return std::fabs(a1) > 1e-5f ? -a0 / a1 : 0.0f;
    const float discriminant = a1 * a1 + (-4.0f * a2) * a0;
    if (discriminant < 0.0f)
        return 0.0f;
    // This takes the larger root when a2 is positive and the smaller one when it is negative: (1,
    // -3, 2) gives 2, while (-1, 3, -2) gives 1.
    return (std::sqrt(discriminant) - a1) * (0.5f / a2);
}

void GetBarycentricCoordinatesForOuterCell(const Vector3f* const* positions, const dynamic_array<Vector3f>& hullRays, const Vector3f& position,
                                           const Tetrahedron& cell, Vector4f& weights, float& t)
{
    const Vector3f& p0 = *positions[0];
    const Vector3f& p1 = *positions[1];
    const Vector3f& p2 = *positions[2];
    // The sign depends on the order of the triangle's vertices, and the magnitude scales with its
    // area, so this is not a distance. A position exactly on the plane gives 0 and is handled as
    // outside the hull.
    const float side = Dot(position - p0, Cross(p2 - p0, p1 - p0));
    t = side;
    if (side < 0.0f)
    {
        // The lone negative fourth weight sends the walk through neighbors[3], back into the hull.
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    const float a2 = cell.matrix.EvaluateRow(0, position);
    const float a1 = cell.matrix.EvaluateRow(1, position);
    const float a0 = cell.matrix.EvaluateRow(2, position);
    if (cell.HasCubicRows())
        t = static_cast<float>(SolveOuterCellCubic(a2, a1, a0));
    else
        t = SolveOuterCellQuadratic(a2, a1, a0);
    const Vector3f pushed[3] = {p0 + t * hullRays[cell.indices[0]], p1 + t * hullRays[cell.indices[1]], p2 + t * hullRays[cell.indices[2]]};
    const Vector3f b = LightProbeUtils::BarycentricCoordinates3DTriangle(pushed, position);
    // With the fourth weight at 0, a negative weight can come only from the three corners, so the
    // walk moves sideways to another outer cell rather than into the hull.
    weights = Vector4f(b.x, b.y, b.z, 0.0f);
    // A pushed triangle that collapsed has no barycentrics; its corners meet,
    // so they share the position equally.
    if (!IsFinite(b))
        weights = Vector4f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f);
}

void LightProbeData::GetLightProbeInterpolationWeights(const Vector3f& position, int& tetIndex, Vector4f& weights, float& t, int& steps) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const int count = static_cast<int>(cells.size());
    // tetIndex is both start and result, so passing in the cell found for a nearby position
    // shortens the walk.
    if (tetIndex < 0 || tetIndex >= count)
        tetIndex = 0;
    steps = 0;
    if (count == 0)
        return;
    int previous = -1, beforePrevious = -1;
    for (;;)
    {
        const Tetrahedron& cell = cells[tetIndex];
        if (cell.IsOuterCell())
        {
            const Vector3f* corners[3] = {&m_Positions[cell.indices[0]], &m_Positions[cell.indices[1]], &m_Positions[cell.indices[2]]};
            GetBarycentricCoordinatesForOuterCell(corners, m_Tetrahedralization.m_HullRays, position, cell, weights, t);
        }
        else
        {
            InnerCellWeights(cell, m_Positions[cell.indices[3]], position, weights);
        }
        // On this return t is fresh only if the final cell is an outer one; after an inner cell it
        // may hold the value of an outer cell crossed earlier.
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // Back and forth between two cells: extrapolate from this one.
        if (tetIndex == beforePrevious)
            return;
        beforePrevious = previous;
        previous = tetIndex;
        tetIndex = cell.neighbors[SmallestWeightVertex(weights)];
        ++steps;
        // As many moves as cells: give up in the cell the weights belong to,
        // not in the one just moved to.
        if (steps >= count)
        {
            tetIndex = previous;
            return;
        }
    }
}
