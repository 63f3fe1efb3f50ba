/*
 * Holds a terrain's square grid of integer height samples and a quadtree of patches over it, with
 * each patch's largest height error and its height range. Level 0 has the finest patches, each 16
 * steps wide, and every higher level doubles the step until one patch spans the grid. Edits of the
 * samples or scale refresh the per-patch values, then the physics height field and colliders, and
 * end by notifying the terrain. An edit may postpone the costly errors by marking them infinite,
 * and RecomputeInvalidPatches fills them in later. Normals, steepness and bounds are derived on
 * request.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Patches along one axis at a level; 0 for levels outside the tree.
int PatchesAlong(int levels, int level)
{
    if (level < 0 || level > levels || levels > Heightmap::kMaxLevels)
        return 0;
    // The root level gives 1 and each finer level doubles it: with 5 levels, level 0 has 32
    // patches along an axis.
    return 1 << (levels - level);
}

// A full quadtree: k counts down from the root and adds 4^k patches, so levels = 2 gives 1 + 4 +
// 16 = 21.
int TotalPatches(int levels)
{
    int total = 0;
    for (int k = 0; k <= levels; ++k)
        total += 1 << (2 * k);
    return total;
}

// Unit length, or straight up for a zero or non-finite vector.
Vector3f NormalizeOrUp(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated comparison also catches a NaN length, which an ordinary "length <= 0" test would
    // let through to the division.
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector3f(0.0f, 1.0f, 0.0f);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

// Half heights of a flat patch never reach zero, so its box still culls.
const float kMinHalfHeight = 0.0001f;
}

// Coordinates outside the grid read the nearest border sample. Storage runs along y within each x
// column, so the index is x * height + y.
int Heightmap::Sample(int x, int y) const
{
    if (!HasSamples())
        return 0;
    x = Clamp(x, 0, m_Width - 1);
    y = Clamp(y, 0, m_Height - 1);
    return m_Heights[size_t(x) * size_t(m_Height) + size_t(y)];
}

float Heightmap::GetHeight(int x, int y) const
{
    return WorldHeight(x, y);
}

// Gives 0 for a level count outside the supported range, so TotalPatches never shifts too far.
// Callers compare the result with the array sizes before indexing.
int Heightmap::GetTotalPatchCount() const
{
    if (m_Levels < 0 || m_Levels > kMaxLevels)
        return 0;
    return TotalPatches(m_Levels);
}

// Patches are stored finest level first, row by row in py, with the root last. With m_Levels = 2,
// level 0 takes indices 0 to 15, level 1 takes 16 to 19 and the root is 20. Only the level is
// checked here; px and py must already lie inside that level.
int Heightmap::GetPatchIndex(int px, int py, int level) const
{
    // Levels outside the tree have no patches (and would shift by a negative count).
    if (level < 0 || level > m_Levels || m_Levels > kMaxLevels)
        return -1;
    int index = px + py * (1 << (m_Levels - level));
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index;
}

// Turns a requested size into a grid side of 16 * 2^d + 1, where 2^d is the first power of two not
// below size / 17. For 600 the quotient is 35, the power 64 and the result 1025; for 544 the
// quotient is exactly 32 and the result 513. Anything with d below 2 becomes 33.
int Heightmap::GetAdjustedSize(int size)
{
    int quotient = size / 17;
    int power = 1;
    int d = 0;
    while (power < quotient && d < 30)
    {
        power <<= 1;
        ++d;
    }
    if (d < 2)
        return 33;
    return 16 * (1 << d) + 1;
}

// Replaces the grid with a flat one, so existing heights are lost. For 513, q is 29, the bit
// smearing gives 31, n is 32 and the level count 5, which makes the side 16 * 32 + 1 = 513. Inputs
// above 34816 are capped at 11 levels.
void Heightmap::SetResolution(int resolution)
{
    int q;
    if (resolution < 0)
        q = -1;
    else if (resolution > 34816)
        q = 2047;
    else
        q = resolution / 17 - 1;
    // q with every bit below its highest set, plus one: the power of two at
    // or above resolution / 17 (0 for q = -1).
    unsigned n = 0;
    if (q >= 0)
    {
        unsigned v = unsigned(q);
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        n = v + 1;
    }
    // The position of n's single set bit is the level count; it stays -1 when n is 0, and the
    // minimum level count then takes over.
    int highest = -1;
    for (int bit = 31; bit >= 0; --bit)
    {
        if (n & (1u << bit))
        {
            highest = bit;
            break;
        }
    }
    m_Levels = std::max(int(kMinLevels), highest);
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    const int patches = TotalPatches(m_Levels);
    // Swapping in fresh vectors resizes and zeroes in one step. Zero errors and zero ranges are
    // already correct for a flat grid, so no PrecomputeError call is needed.
    std::vector<int16_t>(size_t(m_Width) * size_t(m_Height), 0).swap(m_Heights);
    std::vector<float>(size_t(patches), 0.0f).swap(m_PrecomputedError);
    std::vector<float>(size_t(patches) * 2, 0.0f).swap(m_MinMaxPatchHeights);
    if (m_HeightField != nullptr)
        RebuildHeightField();
    RecreateColliders();
    Notify(TerrainData::kChangedHeights);
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

// Width and depth are spread over the steps between samples, one fewer than the samples, while
// size.y is stored directly as the height scale.
void Heightmap::SetSize(const Vector3f& size)
{
    // A grid of one sample (or none) has no step to divide the size by.
    if (m_Width < 2 || m_Height < 2)
    {
        ErrorString("Cannot set the size of a terrain heightmap without samples");
        return;
    }
    m_Scale.x = size.x / float(m_Width - 1);
    m_Scale.y = size.y;
    m_Scale.z = size.z / float(m_Height - 1);
    // Patch errors are kept in scaled heights, so a new scale makes all of them stale and the
    // whole grid is recomputed at once.
    PrecomputeError(0, 0, m_Width, m_Height, false);
    if (m_HeightField != nullptr)
        RebuildHeightField();
    RecreateColliders();
    Notify(TerrainData::kChangedHeights);
}

// Thickness belongs to the physics field alone, so patch errors and ranges stay valid and are left
// untouched.
void Heightmap::SetThickness(float thickness)
{
    if (thickness == m_Thickness)
        return;
    m_Thickness = thickness;
    if (m_HeightField != nullptr)
        RebuildHeightField();
    RecreateColliders();
    Notify(TerrainData::kChangedHeights);
}

// Writes normalized heights row by row in y, with x running fastest, which is the transpose of the
// internal storage. A grid without samples yields zeros.
void Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* out) const
{
    if (width <= 0 || height <= 0)
        return;
    const bool any = HasSamples();
    const long long last = any ? (long long)m_Heights.size() - 1 : 0;
    const float normalize = 1.0f / float(kMaxHeight);
    for (int k = 0; k < height; ++k)
    {
        for (int i = 0; i < width; ++i)
        {
            // The clamp applies to the storage index, not to x and y separately. On a 33 x 33
            // grid, x = 0 and y = 33 gives index 33, which is the sample at x = 1, y = 0. The
            // 64-bit arithmetic keeps large bases from overflowing.
            long long index = ((long long)xBase + i) * m_Height + yBase + k;
            index = std::min(std::max(index, 0LL), last);
            out[size_t(k) * size_t(width) + size_t(i)] = any ? m_Heights[size_t(index)] * normalize : 0.0f;
        }
    }
}

// Takes normalized heights in the layout GetHeights writes. With delayLod the patch errors are
// only marked pending, so RecomputeInvalidPatches has to run before they are finite again.
void Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* heights, bool delayLod)
{
    if (width <= 0 || height <= 0 || !HasSamples())
        return;
    // Negative block bases clamp at the grid's corner rather than wrapping
    // into the storage of the previous column.
    xBase = std::max(xBase, 0);
    yBase = std::max(yBase, 0);
    const long long last = (long long)m_Heights.size() - 1;
    for (int i = 0; i < width; ++i)
    {
        for (int k = 0; k < height; ++k)
        {
            // Adding 0.5 before the truncating conversion rounds to the nearest sample. An input
            // of 1 lands above kMaxHeight and is capped to it below.
            float v = heights[size_t(k) * size_t(width) + size_t(i)] * float(kMaxHeight) + 0.5f;
            if (v < 0.0f)
                v += -0.99999994f;
            // NaN and far-out values saturate instead of overflowing the conversion.
            int sample;
            if (!(v >= 0.0f))
                sample = 0;
            else if (v >= float(kMaxHeight))
                sample = kMaxHeight;
            else
                sample = int(v);
            long long index = std::min(((long long)xBase + i) * m_Height + yBase + k, last);
            m_Heights[size_t(index)] = int16_t(sample);
        }
    }
    if (m_HeightField != nullptr)
    {
        // A block inside the grid goes to the field as it is. One that runs
        // past the grid's end has wrapped into the next columns through the
        // clamped storage index, which no rectangle of the field describes:
        // the field is rebuilt from the samples instead.
        if ((long long)xBase + width <= m_Width && (long long)yBase + height <= m_Height)
        {
            // Field rows run along x and columns along y, so the block is packed with y fastest,
            // unlike the input array. It is read back from m_Heights and therefore carries the
            // rounded, clamped samples.
            std::vector<uint32_t> block(size_t(width) * size_t(height));
            for (int i = 0; i < width; ++i)
                for (int k = 0; k < height; ++k)
                    block[size_t(i) * size_t(height) + size_t(k)] = Heightmap::PhysicsSample(m_Heights[size_t(xBase + i) * size_t(m_Height) + size_t(yBase + k)]);
            physx::PxHeightFieldDesc subfield;
            subfield.nbRows = physx::PxU32(width);
            subfield.nbColumns = physx::PxU32(height);
            subfield.format = physx::PxHeightFieldFormat::eS16_TM;
            subfield.samples.data = block.data();
            subfield.samples.stride = 4;
            subfield.thickness = -m_Thickness;
            subfield.convexEdgeThreshold = 4.0f;
            subfield.flags = 0;
            // PhysX takes the start column before the start row, hence y before x.
            m_HeightField->modifySamples(yBase, xBase, subfield, false);
        }
        else
        {
            RebuildHeightField();
        }
        RecreateColliders();
    }
    PrecomputeError(xBase, yBase, width, height, delayLod);
    Notify(delayLod ? TerrainData::kChangedHeightsLodPending : TerrainData::kChangedHeights);
}

// Refreshes the patches at every level that touch the given sample rectangle. It does nothing if
// the arrays don't match the level count, since the indices below are used without further checks.
void Heightmap::PrecomputeError(int minX, int minY, int width, int height, bool delayLod)
{
    if (!HasSamples() || GetTotalPatchCount() * 2 != int(m_MinMaxPatchHeights.size()) || GetTotalPatchCount() != int(m_PrecomputedError.size()))
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int step = 1 << level;
        const int along = PatchesAlong(m_Levels, level);
        for (int py = 0; py < along; ++py)
        {
            const long long y0 = (long long)py * 16 * step;
            // The test reaches one step past the patch's last sample, and both ends are inclusive,
            // so patches sharing an edge with the block are refreshed too. At level 0, a block at
            // 16 of width 1 selects patches 0 and 1, but not patch 2, which starts at 32.
            if (!(y0 + 17LL * step >= minY && y0 <= (long long)minY + height))
                continue;
            for (int px = 0; px < along; ++px)
            {
                const long long x0 = (long long)px * 16 * step;
                if (!(x0 + 17LL * step >= minX && x0 <= (long long)minX + width))
                    continue;
                const int index = GetPatchIndex(px, py, level);
                // Infinity marks an error as pending. The height range is still refreshed right
                // away, so GetBounds doesn't wait for the postponed pass.
                m_PrecomputedError[size_t(index)] = delayLod ? std::numeric_limits<float>::infinity() : ComputeMaximumHeightError(px, py, level);
                RecalculateMinMaxHeight(px, py, level);
            }
        }
    }
}

// Finds the largest vertical distance between the full-resolution samples and the patch's 17 x 17
// grid interpolated bilinearly. Level 0 uses every sample, so its error is 0. The cost grows
// fourfold per level, which is what delayLod puts off.
float Heightmap::ComputeMaximumHeightError(int px, int py, int level) const
{
    if (level <= 0 || level > kMaxLevels)
        return 0.0f;
    const int step = 1 << level;
    float coarse[17][17];
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            coarse[i][j] = WorldHeight((px * 16 + i) * step, (py * 16 + j) * step);
    float worst = 0.0f;
    const float inverse = 1.0f / float(step);
    for (int i = 0; i <= 16 * step; ++i)
    {
        // At level 1 the step is 2, so i = 3 gives a = 1.5: halfway between coarse points 1 and 2.
        // At the far edge a is 16, and capping a1 keeps the lookup inside the array.
        const float a = i * inverse;
        const int a0 = int(a);
        const int a1 = std::min(a0 + 1, 16);
        const float fa = a - float(a0);
        for (int j = 0; j <= 16 * step; ++j)
        {
            const float b = j * inverse;
            const int b0 = int(b);
            const int b1 = std::min(b0 + 1, 16);
            const float fb = b - float(b0);
            const float interpolated = (1.0f - fb) * ((1.0f - fa) * coarse[a0][b0] + fa * coarse[a1][b0]) + fb * ((1.0f - fa) * coarse[a0][b1] + fa * coarse[a1][b1]);
            const float fine = WorldHeight(px * 16 * step + i, py * 16 * step + j);
            worst = std::max(worst, std::fabs(fine - interpolated));
        }
    }
    return worst;
}

// Scans the 17 x 17 samples the patch uses at its own step and stores the range divided by the
// height scale; GetBounds multiplies the scale back in.
void Heightmap::RecalculateMinMaxHeight(int px, int py, int level)
{
    const int index = GetPatchIndex(px, py, level);
    if (index < 0 || size_t(index) * 2 + 1 >= m_MinMaxPatchHeights.size())
        return;
    const int step = 1 << level;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (int i = 0; i <= 16; ++i)
    {
        for (int j = 0; j <= 16; ++j)
        {
            const float h = WorldHeight((px * 16 + i) * step, (py * 16 + j) * step);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    // A zero height scale would turn the normalized bounds into NaN.
    const float divisor = m_Scale.y != 0.0f ? m_Scale.y : 1.0f;
    m_MinMaxPatchHeights[size_t(index) * 2] = low / divisor;
    m_MinMaxPatchHeights[size_t(index) * 2 + 1] = high / divisor;
}

// Completes the work postponed by delayLod and returns the indices of the patches it recomputed.
// Whatever out held before is discarded, even on the early return.
void Heightmap::RecomputeInvalidPatches(std::vector<int>& out)
{
    std::vector<int>().swap(out);
    if (GetTotalPatchCount() != int(m_PrecomputedError.size()))
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int along = PatchesAlong(m_Levels, level);
        for (int py = 0; py < along; ++py)
        {
            for (int px = 0; px < along; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                // Written as "less than infinity" so that a NaN error also fails the test and is
                // recomputed.
                if (m_PrecomputedError[size_t(index)] < std::numeric_limits<float>::infinity())
                    continue;
                m_PrecomputedError[size_t(index)] = ComputeMaximumHeightError(px, py, level);
                RecalculateMinMaxHeight(px, py, level);
                out.push_back(index);
            }
        }
    }
}

// Returns infinity for a patch whose error is still pending, and 0 for a level outside the tree.
float Heightmap::GetMaximumHeightError(int px, int py, int level) const
{
    const int index = GetPatchIndex(px, py, level);
    if (index < 0 || size_t(index) >= m_PrecomputedError.size())
        return 0.0f;
    return m_PrecomputedError[size_t(index)];
}

// Takes the height range from the root patch, the last one stored. The box starts at the terrain's
// own origin, without any world position. Without patch data it has the minimum thickness around
// height 0.
HeightmapBounds Heightmap::GetBounds() const
{
    float low = 0.0f;
    float high = 0.0f;
    const int root = GetTotalPatchCount() > 0 ? GetPatchIndex(0, 0, m_Levels) : -1;
    if (root >= 0 && size_t(root) * 2 + 1 < m_MinMaxPatchHeights.size())
    {
        low = m_MinMaxPatchHeights[size_t(root) * 2];
        high = m_MinMaxPatchHeights[size_t(root) * 2 + 1];
    }
    const float side = float(16 * (1 << std::max(0, std::min(m_Levels, int(kMaxLevels)))));
    HeightmapBounds bounds;
    bounds.center = Vector3f(side * m_Scale.x * 0.5f, (low + high) * m_Scale.y * 0.5f, side * m_Scale.z * 0.5f);
    bounds.extent = Vector3f(side * m_Scale.x * 0.5f, std::max((high - low) * m_Scale.y * 0.5f, kMinHalfHeight), side * m_Scale.z * 0.5f);
    return bounds;
}

HeightmapBounds Heightmap::GetBounds(int px, int py, int level) const
{
    float low = 0.0f;
    float high = 0.0f;
    const int index = GetPatchIndex(px, py, level);
    if (index >= 0 && size_t(index) * 2 + 1 < m_MinMaxPatchHeights.size())
    {
        low = m_MinMaxPatchHeights[size_t(index) * 2];
        high = m_MinMaxPatchHeights[size_t(index) * 2 + 1];
    }
    const float span = float(16 * (1 << level));
    const float x0 = px * span * m_Scale.x;
    const float x1 = (px + 1) * span * m_Scale.x;
    const float z0 = py * span * m_Scale.z;
    const float z1 = (py + 1) * span * m_Scale.z;
    HeightmapBounds bounds;
    bounds.center = Vector3f((x0 + x1) * 0.5f, (low + high) * m_Scale.y * 0.5f, (z0 + z1) * 0.5f);
    bounds.extent = Vector3f((x1 - x0) * 0.5f, std::max((high - low) * m_Scale.y * 0.5f, kMinHalfHeight), (z1 - z0) * 0.5f);
    return bounds;
}

// The 1-2-1 weights add up to 4 and the samples compared lie two steps apart, so dX and dZ are 8
// times the slope; the 8 in the y component balances that. A slope of 1 along x gives (-8, 8, 0),
// a 45 degree normal.
Vector3f Heightmap::CalculateNormalSobel(int x, int y) const
{
    // A zero sample step (a stored scale of 0) would divide into NaN normals.
    if (!(std::fabs(m_Scale.x) > 0.0f) || !(std::fabs(m_Scale.z) > 0.0f))
        return Vector3f(0.0f, 1.0f, 0.0f);
    const float dX = (WorldHeight(x + 1, y - 1) + 2.0f * WorldHeight(x + 1, y) + WorldHeight(x + 1, y + 1) - WorldHeight(x - 1, y - 1) -
                      2.0f * WorldHeight(x - 1, y) - WorldHeight(x - 1, y + 1)) /
                     m_Scale.x;
    const float dZ = (WorldHeight(x - 1, y + 1) + 2.0f * WorldHeight(x, y + 1) + WorldHeight(x + 1, y + 1) - WorldHeight(x - 1, y - 1) -
                      2.0f * WorldHeight(x, y - 1) - WorldHeight(x + 1, y - 1)) /
                     m_Scale.z;
    return NormalizeOrUp(Vector3f(-dX, 8.0f, -dZ));
}

// Blends the normals of the four surrounding samples, with u and v running from 0 to 1 across the
// grid. The blend of unit vectors can be shorter than 1, so it is normalized again.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = float(m_Width - 1) * u;
    const float fy = float(m_Height - 1) * v;
    // Limits the position before the conversion to int, which is undefined for out-of-range
    // floats. NaN fails the comparison and becomes -1.
    const float cx = fx >= -1.0f ? std::min(fx, float(std::max(m_Width, 1))) : -1.0f;
    const float cy = fy >= -1.0f ? std::min(fy, float(std::max(m_Height, 1))) : -1.0f;
    const int ix = int(cx);
    const int iy = int(cy);
    const float tx = cx - float(ix);
    const float ty = cy - float(iy);
    const Vector3f n00 = CalculateNormalSobel(ix, iy);
    const Vector3f n10 = CalculateNormalSobel(ix + 1, iy);
    const Vector3f n01 = CalculateNormalSobel(ix, iy + 1);
    const Vector3f n11 = CalculateNormalSobel(ix + 1, iy + 1);
    const Vector3f bottom = n00 * (1.0f - tx) + n10 * tx;
    const Vector3f top = n01 * (1.0f - tx) + n11 * tx;
    return NormalizeOrUp(bottom * (1.0f - ty) + top * ty);
}

// Returns the angle from straight up in degrees: 0 on flat ground, 45 for a slope of 1. The clamp
// matters because rounding can push y slightly past 1, where acos gives NaN.
float Heightmap::GetSteepness(float u, float v) const
{
    const Vector3f normal = GetInterpolatedNormal(u, v);
    const float y = std::min(1.0f, std::max(-1.0f, normal.y));
    return std::acos(y) * 0.5f / 3.1415927f * 360.0f;
}

// Swapping with temporaries releases the memory, which clear() need not do. Zero levels still
// count as one patch, so the size checks elsewhere, not the count, keep the empty arrays from
// being indexed. The physics field is left as it is and no notification is sent.
void Heightmap::Empty()
{
    std::vector<int16_t>().swap(m_Heights);
    std::vector<float>().swap(m_PrecomputedError);
    std::vector<float>().swap(m_MinMaxPatchHeights);
    m_Width = m_Height = m_Levels = 0;
}

// Accepts either a wholly empty heightmap or one whose sizes all follow from its level count;
// anything else is reported and emptied. Five levels require a side of 513, 1365 patch errors and
// 2730 range values.
void Heightmap::CheckConsistencyAfterLoad()
{
    if (m_Width == 0 && m_Height == 0 && m_Heights.empty() && m_PrecomputedError.empty() && m_MinMaxPatchHeights.empty())
        return;
    // Checked first because both the side and the patch count shift by the level count, and loaded
    // data may hold any value.
    const bool levelsOk = m_Levels >= 0 && m_Levels <= kMaxLevels;
    const long long side = levelsOk ? 16LL * (1LL << m_Levels) + 1 : -1;
    const long long patches = levelsOk ? TotalPatches(m_Levels) : -1;
    const bool ok = levelsOk && m_Width == side && m_Height == side && (long long)m_Heights.size() == side * side &&
                    (long long)m_PrecomputedError.size() == patches && (long long)m_MinMaxPatchHeights.size() == 2 * patches;
    if (ok)
        return;
    const std::string message = "Terrain heightmap data is inconsistent (width " + std::to_string(m_Width) + ", height " + std::to_string(m_Height) +
                                ", levels " + std::to_string(m_Levels) + ", " + std::to_string(m_Heights.size()) + " samples, " +
                                std::to_string(m_PrecomputedError.size()) + " patch errors, " + std::to_string(m_MinMaxPatchHeights.size()) +
                                " patch bounds); the heightmap is emptied";
    ErrorString(message.c_str());
    Empty();
}
