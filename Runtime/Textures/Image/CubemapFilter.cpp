/*
 * Filters cube maps held as six float surfaces: it builds a mip chain, projects a cube onto
 * spherical harmonics and evens out the borders between faces. FilterCubeMapMipChain derives each
 * level after the first from the finished level before it, so levels must run in order. For each
 * one it fills the shared PrecomputeContext, lets row jobs read that context while they write the
 * new level, and then blends the seams. The tables of axes, neighbours and corners describe one
 * and the same cube layout, so a change to one of them needs matching changes in the others.
 */
#include "Runtime/Textures/Image/CubemapFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageReference.h"

namespace
{
const float kPi = 3.14159265358979f;
const float kRadiansToDegrees = 57.29578f;
const int kAngleWeightTableLength = 4096;
// Also the length of the slice array that FilterCubeSurfaces keeps on its stack.
const int kMaxJobsPerFace = 64;

enum Edge
{
    kEdgeLeft = 0,
    kEdgeRight = 1,
    kEdgeTop = 2,
    kEdgeBottom = 3
};

// Per face: the u axis, the v axis and the normal.
const float sgFace2DMapping[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Per face and edge: the neighbouring face and its edge that touches it.
struct Neighbour
{
    int face;
    int edge;
};
// Columns follow the Edge values, and the relation holds both ways: face 0's left edge meets face
// 4's right edge, and face 4's right entry leads back to face 0's left.
const Neighbour sg_CubeNgh[6][4] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}},
    {{5, 1}, {4, 0}, {2, 0}, {3, 0}},
    {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}},
    {{1, 1}, {0, 0}, {2, 3}, {3, 2}},
    {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

// The 12 cube edges, once each.
const int sg_CubeEdgeList[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// Per face: the cube corner at texels (0, 0), (s-1, 0), (0, s-1), (s-1, s-1).
const int sg_CubeCornerList[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero vector is left as it is instead of being divided by its length.
void Normalise(float v[3])
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// Angle in radians between two unit vectors. Rounding can push their dot product slightly past 1,
// where acos would give NaN, hence the clamp.
float AngleBetween(const float a[3], const float b[3])
{
    return std::acos(std::min(std::max(Dot(a, b), -1.0f), 1.0f));
}

// Takes face coordinates, with -1 to 1 spanning the face, to the point on the cube one unit along
// the normal, then scales it to unit length. On face 0, (0, 0) gives (1, 0, 0).
void Combine(float out[3], int face, float nu, float nv)
{
    for (int i = 0; i < 3; ++i)
        out[i] = nu * sgFace2DMapping[face][0][i] + nv * sgFace2DMapping[face][1][i] + sgFace2DMapping[face][2][i];
    Normalise(out);
}

// Tells whether positions along two touching edges count in opposite directions, which is so for
// equal edges and for the pairs left with bottom and right with top. Face 0's top edge meets face
// 2's right edge: along the first z falls as u grows, along the second z rises as v grows.
bool EdgesRunOpposite(int edge, int otherEdge)
{
    return edge == otherEdge || edge + otherEdge == 3;
}

// Texel (u, v) of position `along` on an edge of a face of size s.
void EdgeTexel(int edge, int along, int inward, int size, int& u, int& v)
{
    // An inward distance of 0 is the border texel itself. On a face of size 8, the right edge at
    // inward 2 gives u = 5.
    switch (edge)
    {
        case kEdgeLeft: u = inward; v = along; break;
        case kEdgeRight: u = size - 1 - inward; v = along; break;
        case kEdgeTop: u = along; v = inward; break;
        default: u = along; v = size - 1 - inward; break;
    }
}

// Signed solid angle of the rectangle between the face centre and (x, y) on the plane one unit
// away. The sign follows x * y, which lets differences of corner values give the solid angle of a
// rectangle placed anywhere on the face.
float AreaElement(float x, float y)
{
    return std::atan2(x * y, std::sqrt(x * x + y * y + 1.0f));
}

// Band l starts at coefficient l * l and holds 2 * l + 1 of them, so coefficient 5 is in band 2.
int BandOf(int coefficient)
{
    return coefficient < 1 ? 0 : coefficient < 4 ? 1 : coefficient < 9 ? 2 : coefficient < 16 ? 3 : 4;
}

// The cosine lobe's response in each band divided by pi, which turns projected radiance into
// diffuse lighting and leaves a constant colour unchanged.
const float kBandFactors[5] = {1.0f, 2.0f / 3.0f, 0.25f, 0.0f, -1.0f / 24.0f};
}  // namespace

// ---- Surfaces and boxes ----

bool CImageSurface::Init(int width, int height, int channels)
{
    // Pixels owned from an earlier use are released first, so a surface can be initialised again
    // and again; texel pointers taken before are then invalid.
    Clear();
    // Negative dimensions count as 0. An empty surface succeeds with null data, while a failed
    // allocation returns false and leaves the surface cleared.
    const size_t count = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * std::max(channels, 0);
    m_ImgData = count != 0 ? static_cast<float*>(VEZOD_CALLOC(kMemTempAlloc, count, sizeof(float))) : nullptr;
    if (count != 0 && m_ImgData == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_NumChannels = channels;
    m_OwnsData = true;
    return true;
}

// The pixels stay the caller's: the surface only points at them, and Clear drops the pointer
// without freeing it.
void CImageSurface::Wrap(int width, int height, int channels, float* data)
{
    Clear();
    m_Width = width;
    m_Height = height;
    m_NumChannels = channels;
    m_ImgData = data;
    m_OwnsData = false;
}

// Frees only owned pixels and resets the ownership flag, so a second call does nothing more.
void CImageSurface::Clear()
{
    if (m_OwnsData && m_ImgData != nullptr)
        VEZOD_FREE(kMemTempAlloc, m_ImgData);
    m_ImgData = nullptr;
    m_OwnsData = false;
    m_Width = m_Height = m_NumChannels = 0;
}

// The limits are inverted, so Empty holds and the first point passed to Augment becomes both
// minimum and maximum.
void CBBoxInt32::Clear()
{
    for (int i = 0; i < 3; ++i)
    {
        m_minCoord[i] = INT32_MAX;
        m_maxCoord[i] = INT32_MIN;
    }
}

bool CBBoxInt32::Empty() const
{
    for (int i = 0; i < 3; ++i)
        if (m_maxCoord[i] < m_minCoord[i])
            return true;
    return false;
}

void CBBoxInt32::Augment(int32_t x, int32_t y, int32_t z)
{
    const int32_t point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
    {
        m_minCoord[i] = std::min(m_minCoord[i], point[i]);
        m_maxCoord[i] = std::max(m_maxCoord[i], point[i]);
    }
}

// Raises the minimum only. A box lying wholly below the limit ends up with its minimum above its
// maximum and so counts as empty.
void CBBoxInt32::ClampMin(int32_t x, int32_t y, int32_t z)
{
    const int32_t point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        m_minCoord[i] = std::max(m_minCoord[i], point[i]);
}

// The counterpart at the upper end: only the maximum moves, and a box wholly above the limit
// becomes empty.
void CBBoxInt32::ClampMax(int32_t x, int32_t y, int32_t z)
{
    const int32_t point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        m_maxCoord[i] = std::min(m_maxCoord[i], point[i]);
}

// ---- Texels and directions ----

void slerp(float result[3], const float a[3], const float b[3], float t)
{
    // Both inputs must be unit vectors. A t outside 0 to 1 carries on along the same arc, which
    // the bend fix-up relies on to turn a direction past its end point.
    const float w = AngleBetween(a, b);
    // At zero angle the division by sin(w) below would be 0 / 0.
    if (w == 0.0f)
    {
        std::memcpy(result, a, sizeof(float) * 3);
        return;
    }
    // Opposite vectors have no single arc between them, so the result is the zero vector.
    if (w == kPi)
    {
        result[0] = result[1] = result[2] = 0.0f;
        return;
    }
    const float sinW = std::sin(w), ka = std::sin((1.0f - t) * w) / sinW, kb = std::sin(t * w) / sinW;
    for (int i = 0; i < 3; ++i)
        result[i] = ka * a[i] + kb * b[i];
}

// Turns texel indices into the unit direction that the texel stands for. The plain mapping uses
// texel centres: at size 4, u = 0 to 3 gives -0.75, -0.25, 0.25 and 0.75. The fix-up types other
// than the averaging and pulling ones move these directions towards the face border, so that
// touching texels of two faces look the same way or nearly so.
void TexelCoordToVect(int face, float u, float v, int size, float direction[3], int fixupType)
{
    const float s = static_cast<float>(size);
    float nu = 2.0f * (u + 0.5f) / s - 1.0f;
    float nv = 2.0f * (v + 0.5f) / s - 1.0f;
    // Border texels land exactly on the face edge: at size 4, u = 0 gives -1 and u = 3 gives 1.
    // Size 1 is left out because it would divide by zero.
    if (fixupType == kFixupStretch && size > 1)
    {
        nu = 2.0f * u / (s - 1.0f) - 1.0f;
        nv = 2.0f * v / (s - 1.0f) - 1.0f;
    }
    if (fixupType == kFixupWarp && size > 1)
    {
        // The factor is chosen so that the cubic term adds exactly 1 / s at a border texel. At
        // size 4 it is 16 / 27, which takes 0.75 to 0.75 + 0.25 = 1, while texels near the centre
        // hardly move.
        const float a = s * s / ((s - 1.0f) * (s - 1.0f) * (s - 1.0f));
        nu += a * nu * nu * nu;
        nv += a * nv * nv * nv;
    }
    Combine(direction, face, nu, nv);
    if (fixupType != kFixupBend || size <= 1)
        return;
    // The corner direction nearest the texel and that corner texel's centre.
    const float su = nu >= 0.0f ? 1.0f : -1.0f, sv = nv >= 0.0f ? 1.0f : -1.0f;
    // The angle between these two is how far the corner texel's centre falls short of the true
    // cube corner; the bend is measured in parts of it.
    float corner[3], cornerTexel[3];
    Combine(corner, face, su, sv);
    Combine(cornerTexel, face, su * (1.0f - 1.0f / s), sv * (1.0f - 1.0f / s));
    const float ca = AngleBetween(corner, cornerTexel);
    // The bend shrinks as faces grow: the whole corner angle at size 2, where log2 is 1, down to
    // half of it from size 128 on, where log2 is 7.
    const float bend = ca / 2.0f + (ca - ca / 2.0f) * (1.0f - (std::log2(std::min(s, 128.0f)) - 1.0f) / 6.0f);
    // The distance measure of the bend mode: each axis truncated toward zero,
    // so it is 1 on the face's border texels and 0 elsewhere.
    const float du = std::trunc(2.0f * u / (s - 1.0f) - 1.0f), dv = std::trunc(2.0f * v / (s - 1.0f) - 1.0f);
    const float d = std::max(std::fabs(du), std::fabs(dv));
    const float* normal = sgFace2DMapping[face][2];
    const float g = AngleBetween(direction, normal);
    // Texels off the border keep their direction, and a direction on the normal has no arc to be
    // turned along.
    if (d == 0.0f || g == 0.0f)
        return;
    float bent[3];
    // The arc from the normal to the direction has length g, so this t puts the result at angle g
    // + bend * d from the normal, beyond the original direction.
    slerp(bent, normal, direction, 1.0f + bend * d / g);
    std::memcpy(direction, bent, sizeof(bent));
}

// Finds the face and texel that a direction points at. The input need not be unit length, since it
// is divided by its largest component, which puts it on the cube's surface.
void VectToTexelCoord(const float direction[3], int size, int& face, int& u, int& v)
{
    const float ax = std::fabs(direction[0]), ay = std::fabs(direction[1]), az = std::fabs(direction[2]);
    float magnitude;
    // Ties go to x before y and to y before z, so directions on cube edges and corners always give
    // the same face. A zero vector ends up in the middle of face 0.
    if (ax >= ay && ax >= az)
    {
        face = direction[0] >= 0.0f ? 0 : 1;
        magnitude = ax;
    }
    else if (ay >= az)
    {
        face = direction[1] >= 0.0f ? 2 : 3;
        magnitude = ay;
    }
    else
    {
        face = direction[2] >= 0.0f ? 4 : 5;
        magnitude = az;
    }
    float d[3] = {direction[0], direction[1], direction[2]};
    if (magnitude > 0.0f)
        for (int i = 0; i < 3; ++i)
            d[i] /= magnitude;
    // Stretches -1 to 1 over texels 0 to size - 1: at size 5, a coordinate of 0 gives (0 + 1) * 2
    // = 2. The clamps keep rounding errors from leaving the face.
    const float half = static_cast<float>(size - 1) / 2.0f;
    u = std::min(std::max(static_cast<int>(std::floor((Dot(d, sgFace2DMapping[face][0]) + 1.0f) * half)), 0), std::max(size - 1, 0));
    v = std::min(std::max(static_cast<int>(std::floor((Dot(d, sgFace2DMapping[face][1]) + 1.0f) * half)), 0), std::max(size - 1, 0));
}

// Picks a single texel without interpolation. The size of face 0 is used for whichever face is
// hit, so the six faces must be equally large.
float* GetCubeMapTexelPtr(const float direction[3], CImageSurface* faces)
{
    int face, u, v;
    VectToTexelCoord(direction, faces[0].m_Width, face, u, v);
    return faces[face].GetSurfaceTexelPtr(u, v);
}

// The face does not matter, as all six are alike. The texel covers 1 / s to each side of its
// centre, and the four corner values are combined as for a summed-area table. At size 1 each
// corner contributes pi / 6, giving 2 pi / 3, a sixth of the sphere.
float TexelCoordSolidAngle(int, float u, float v, int size)
{
    const float s = static_cast<float>(size);
    const float nu = 2.0f * (u + 0.5f) / s - 1.0f, nv = 2.0f * (v + 0.5f) / s - 1.0f;
    const float x0 = nu - 1.0f / s, x1 = nu + 1.0f / s, y0 = nv - 1.0f / s, y1 = nv + 1.0f / s;
    return AreaElement(x0, y0) - AreaElement(x0, y1) - AreaElement(x1, y0) + AreaElement(x1, y1);
}

// ---- Tables ----

void BuildNormalizerSolidAngleCubemap(int size, CImageSurface* faces, int fixupType)
{
    for (int face = 0; face < 6; ++face)
    {
        // Four floats per texel: the direction in the first three and the solid angle in the last.
        // A face that cannot be allocated is passed over and stays empty.
        if (!faces[face].Init(size, size, 4))
            continue;
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
            {
                float* texel = faces[face].GetSurfaceTexelPtr(u, v);
                TexelCoordToVect(face, static_cast<float>(u), static_cast<float>(v), size, texel, fixupType);
                // The solid angle comes from the texel's place on the face, whatever the fix-up
                // type did to its direction.
                texel[3] = TexelCoordSolidAngle(face, static_cast<float>(u), static_cast<float>(v), size);
            }
    }
}

// Entries are spaced evenly by cosine, not by angle: entry 0 stands for 90 degrees and the last
// for 0. The filter can thus look a weight up straight from a dot product, without an acos for
// each texel. Only the Gaussian and cone types write entries; for others the old contents stay.
void BuildAngleWeightLUT(std::vector<float>& table, int length, int filterType, float angleDegrees)
{
    if (length < 2)
        return;
    table.resize(static_cast<size_t>(length), 0.0f);
    const float angle = angleDegrees / kRadiansToDegrees;
    for (int i = 0; i < length; ++i)
    {
        const float theta = std::acos(static_cast<float>(i) / static_cast<float>(length - 1));
        // The Gaussian reaches three standard deviations at the filter angle, where its weight is
        // exp(-4.5), about 0.011. The cone falls in a straight line from 1 at the centre to 0 at
        // that angle.
        if (filterType == kFilterGaussian)
        {
            const float sigma = angle / 3.0f;
            table[i] = std::exp(-(theta * theta) / (2.0f * sigma * sigma));
        }
        else if (filterType == kFilterCone)
            table[i] = angle > 0.0f ? std::max(0.0f, (angle - theta) / angle) : 0.0f;
    }
}

// Prepares what FilterCubeSurfaces reads, and must run before it for each source size, cone angle
// and fix-up type. The angle sums below have to stay the same as the ones there, or the weights
// would no longer fit the cut-off.
void PrecomputeFilterLookupTables(PrecomputeContext& context, int filterType, int sourceSize, float coneAngle, int fixupType)
{
    // About one source texel as seen from the cube's centre, in degrees: some 0.45 at size 128.
    // The filter reaches half the cone angle, but at least this far and at most 90 degrees.
    const float texelAngle = std::atan2(1.0f, static_cast<float>(sourceSize)) * kRadiansToDegrees;
    const float filterAngle = std::min(90.0f, std::max(texelAngle, coneAngle / 2.0f));
    // A table the caller has already sized keeps its length.
    if (context.angleWeights.empty())
        context.angleWeights.assign(kAngleWeightTableLength, 0.0f);
    BuildAngleWeightLUT(context.angleWeights, static_cast<int>(context.angleWeights.size()), filterType, filterAngle);
    BuildNormalizerSolidAngleCubemap(sourceSize, context.normalizerFaces, fixupType);
}

// ---- Filter extents ----

void ClearFilterExtents(CBBoxInt32* boxes)
{
    for (int face = 0; face < 6; ++face)
        boxes[face].Clear();
}

namespace
{
// The box on the neighbour across `edge` of face, `spill` texels deep into it,
// along the range [first, last] of the edge.
void AddNeighbourBox(int face, int edge, int spill, int first, int last, int size, CBBoxInt32* boxes)
{
    const Neighbour neighbour = sg_CubeNgh[face][edge];
    // The range has to be mirrored when the neighbour counts the other way: at size 8, positions 1
    // to 3 become 4 to 6.
    if (EdgesRunOpposite(edge, neighbour.edge))
    {
        const int mirroredFirst = size - 1 - last, mirroredLast = size - 1 - first;
        first = mirroredFirst;
        last = mirroredLast;
    }
    // A spill of 3 texels covers inward distances 0 to 2, and one deeper than the face stops at
    // its far side.
    const int depth = std::min(spill, size) - 1;
    int u0, v0, u1, v1;
    EdgeTexel(neighbour.edge, first, 0, size, u0, v0);
    EdgeTexel(neighbour.edge, last, depth, size, u1, v1);
    // The two texels are opposite corners of the strip in either order, since Augment sorts them.
    // The box may already hold a strip from another edge and then grows to enclose both.
    CBBoxInt32& box = boxes[neighbour.face];
    box.Augment(u0, v0, 0);
    box.Augment(u1, v1, 0);
    box.ClampMin(0, 0, 0);
    box.ClampMax(size - 1, size - 1, 0);
}

const int kOppositeFace[6] = {1, 0, 3, 2, 5, 4};
}  // namespace

void DetermineFilterExtents(const float direction[3], int sourceSize, int extent, CBBoxInt32* boxes)
{
    // Finds, for each face, a rectangle of source texels that may lie under the filter. The boxes
    // are deliberately coarse; ProcessFilterExtents tests each texel's own direction afterwards.
    int face, u, v;
    VectToTexelCoord(direction, sourceSize, face, u, v);
    const int s = sourceSize;
    CBBoxInt32& own = boxes[face];
    own.Augment(u - extent, v - extent, 0);
    own.Augment(u + extent, v + extent, 0);
    own.ClampMin(0, 0, 0);
    own.ClampMax(s - 1, s - 1, 0);
    // How many texels the box sticks out over each edge, in the order of the Edge values. At size
    // 8 with u = 1 and extent 3, the left spill is 2 and the right one 4 - 7 = -3, which means
    // none.
    const int spills[4] = {extent - u, u + extent - (s - 1), extent - v, v + extent - (s - 1)};
    for (int edge = 0; edge < 4; ++edge)
    {
        if (spills[edge] <= 0)
            continue;
        // Along the left and right edges the spilling range is the box's v
        // range, along the top and bottom edges its u range.
        const bool vertical = edge == kEdgeLeft || edge == kEdgeRight;
        // Taken from the clamped box, so the range passed on lies within the face.
        const int first = vertical ? own.m_minCoord[1] : own.m_minCoord[0];
        const int last = vertical ? own.m_maxCoord[1] : own.m_maxCoord[0];
        AddNeighbourBox(face, edge, spills[edge], first, last, s, boxes);
        // A spill deeper than a whole face runs past the neighbour and onto the opposite face,
        // which is then taken entirely.
        if (spills[edge] > s)
        {
            CBBoxInt32& opposite = boxes[kOppositeFace[face]];
            opposite.Augment(0, 0, 0);
            opposite.Augment(s - 1, s - 1, 0);
        }
    }
}

// ---- Filtering ----

namespace
{
// One instance is shared by all jobs of a FilterCubeSurfaces call, which only read it. The filter
// extent is in source texels, and the threshold is the cosine of the filter angle.
struct CubemapConvolutionParams
{
    CImageSurface* source;
    CImageSurface* destination;
    int filterExtent;
    float dotThreshold;
    int filterType;
    bool useSolidAngle;
    float specularPower;
    int specularModel;
    int fixupType;
    PrecomputeContext* context;
};

// One job's share of a destination face, with endRow excluded.
struct CubemapConvolutionData
{
    int face;
    int firstRow;
    int endRow;
    const CubemapConvolutionParams* params;
};

// Writes one destination texel as the weighted mean of the source texels within the filter angle
// of its direction. Dividing by the summed weights keeps a constant source constant, whatever the
// filter type or box shape.
void ProcessFilterExtents(const float centre[3], const CubemapConvolutionParams& params, const CBBoxInt32* boxes, float* destination,
                          int channels)
{
    const std::vector<float>& table = params.context->angleWeights;
    const int tableLength = static_cast<int>(table.size());
    // These two models multiply the power lobe by one more cosine, hence the exponent one higher.
    const bool plusOne = params.specularModel == kSpecularPowerPlusOne || params.specularModel == kSpecularPowerQuarterPlusOne;
    const float power = params.specularPower + (plusOne ? 1.0f : 0.0f);
    // Summed in double, as a wide filter adds up very many small contributions. There is room for
    // four channels, a limit that FilterRows keeps.
    double sums[4] = {0, 0, 0, 0};
    double total = 0.0;
    for (int face = 0; face < 6; ++face)
    {
        const CBBoxInt32& box = boxes[face];
        if (box.Empty())
            continue;
        const CImageSurface& normalizer = params.context->normalizerFaces[face];
        const CImageSurface& source = params.source[face];
        for (int v = box.m_minCoord[1]; v <= box.m_maxCoord[1]; ++v)
            for (int u = box.m_minCoord[0]; u <= box.m_maxCoord[0]; ++u)
            {
                const float* texel = normalizer.GetSurfaceTexelPtr(u, v);
                const float d = Dot(centre, texel);
                const float solidAngle = texel[3];
                float weight;
                // This type weights by solid angle whatever useSolidAngle says; the flag matters
                // only to the other types.
                if (params.filterType == kFilterCosinePower)
                {
                    // The second test guards pow against a negative base, which gives NaN for a
                    // fractional exponent.
                    if (d < params.dotThreshold || d <= 0.0f)
                        continue;
                    weight = solidAngle * std::pow(d, power);
                }
                else
                {
                    if (d < params.dotThreshold)
                        continue;
                    weight = params.useSolidAngle ? solidAngle : 1.0f;
                    // The same scale as in BuildAngleWeightLUT: with 4096 entries, a cosine of 1
                    // reads entry 4095. A dot product rounded to just above 1 is held to that
                    // entry.
                    if ((params.filterType == kFilterCone || params.filterType == kFilterGaussian) && tableLength > 0)
                        weight *= table[std::min(std::max(static_cast<int>(d * static_cast<float>(tableLength - 1)), 0), tableLength - 1)];
                    else if (params.filterType == kFilterCosine)
                        weight = d > 0.0f ? weight * d : 0.0f;
                }
                const float* value = source.GetSurfaceTexelPtr(u, v);
                for (int c = 0; c < channels; ++c)
                    sums[c] += static_cast<double>(weight) * value[c];
                total += weight;
            }
    }
    // No texel passed the tests, or all their weights were 0. The nearest source texel is copied
    // instead of dividing by zero.
    if (total == 0.0)
    {
        const float* value = GetCubeMapTexelPtr(centre, params.source);
        std::memcpy(destination, value, sizeof(float) * static_cast<size_t>(channels));
        return;
    }
    for (int c = 0; c < channels; ++c)
        destination[c] = static_cast<float>(sums[c] / total);
}

void FilterRows(const CubemapConvolutionData& job)
{
    const CubemapConvolutionParams& params = *job.params;
    CImageSurface& destination = params.destination[job.face];
    const int size = destination.m_Width;
    // Limited to what both surfaces hold and to the four sums of ProcessFilterExtents; further
    // destination channels are not written.
    const int channels = std::min(std::min(destination.m_NumChannels, params.source[0].m_NumChannels), 4);
    CBBoxInt32 boxes[6];
    for (int v = job.firstRow; v < job.endRow; ++v)
        for (int u = 0; u < size; ++u)
        {
            float centre[3];
            // The centre uses the destination's size and the same fix-up type as the source
            // directions in the context, so both sides of the dot product are shifted alike.
            TexelCoordToVect(job.face, static_cast<float>(u), static_cast<float>(v), size, centre, params.fixupType);
            // The boxes are reused from texel to texel, and without this they would keep growing.
            ClearFilterExtents(boxes);
            DetermineFilterExtents(centre, params.source[0].m_Width, params.filterExtent, boxes);
            ProcessFilterExtents(centre, params, boxes, destination.GetSurfaceTexelPtr(u, v), channels);
        }
}

// Adapts the job system's callback: the user data is the slice array and the index picks the
// slice.
void CubemapConvolutionJob(void* userData, unsigned index)
{
    FilterRows(static_cast<const CubemapConvolutionData*>(userData)[index]);
}
}  // namespace

void FilterCubeSurfaces(CImageSurface* source, CImageSurface* destination, float coneAngle, int filterType, bool useSolidAngle, float specularPower,
                        int specularModel, int fixupType, int maxFilterExtent, float filterExtentScale, PrecomputeContext& context,
                        const ProgressContext* progress)
{
    // The context must hold the tables for this source size, cone angle and fix-up type. Source
    // and destination must be separate surfaces, as jobs read the one while others write the
    // other.
    const int sourceSize = source[0].m_Width;
    if (sourceSize <= 0)
        return;
    const float texelAngle = std::atan2(1.0f, static_cast<float>(sourceSize)) * kRadiansToDegrees;
    const float filterAngle = std::min(90.0f, std::max(texelAngle, coneAngle / 2.0f));
    // The filter angle in source texels, rounded up: at size 64 a texel is about 0.895 degrees, so
    // a 10 degree filter at scale 1 reaches 12 texels. A larger scale narrows the search.
    int extent = static_cast<int>(std::ceil(filterAngle / (texelAngle * filterExtentScale)));
    // A limit of 0 or below means no limit.
    if (maxFilterExtent > 0)
        extent = std::min(extent, maxFilterExtent);
    extent = std::max(extent, 1);
    // Jobs compare dot products with the cosine of the filter angle, which spares them an acos per
    // texel.
    CubemapConvolutionParams params = {source, destination, extent, std::cos(filterAngle / kRadiansToDegrees), filterType, useSolidAngle,
                                       specularPower, specularModel, fixupType, &context};
    for (int face = 0; face < 6; ++face)
    {
        const int rows = destination[face].m_Height;
        // Never more jobs than rows, so each has at least one row.
        const int jobs = std::min(rows, kMaxJobsPerFace);
        if (jobs <= 0)
            continue;
        // The first job takes the rows the even split leaves over.
        CubemapConvolutionData data[kMaxJobsPerFace];
        const int rowsPerJob = rows / jobs;
        int row = 0;
        for (int i = 0; i < jobs; ++i)
        {
            // With 100 rows and 64 jobs, rowsPerJob is 1: the first job gets 37 rows and the
            // others one each.
            const int count = i == 0 ? rows - (jobs - 1) * rowsPerJob : rowsPerJob;
            data[i] = {face, row, row + count, &params};
            row += count;
        }
        JobFence fence;
        ScheduleJobForEachInternal(fence, &CubemapConvolutionJob, data, jobs, nullptr);
        // The wait has to happen inside the loop, because the jobs read the slice array and the
        // parameters from this stack frame.
        if (fence.HoldsWork())
            CompleteFenceInternal(fence);
        // Reported from the calling thread after each face, scaled into the caller's range: from
        // 0.5 to 0.75, the third face reports 0.625.
        if (progress != nullptr && progress->callback != nullptr)
            progress->callback(progress->start + static_cast<float>(face + 1) / 6.0f * (progress->end - progress->start), progress->userData);
    }
}

void FilterCubeMapMipChain(CImageSurface* source, CImageSurface* destination, int levelCount, const CubemapgenOptions& options)
{
    // One context serves all levels, so the angle table is allocated once while the direction cube
    // is rebuilt for each level's source size.
    PrecomputeContext context;
    context.angleWeights.assign(kAngleWeightTableLength, 0.0f);
    for (int level = 0; level < levelCount && level < 17; ++level)
    {
        ProgressContext progress;
        progress.callback = options.m_ProgressCallback;
        progress.userData = options.m_ProgressUserData;
        progress.start = static_cast<float>(level) / static_cast<float>(levelCount);
        progress.end = static_cast<float>(level + 1) / static_cast<float>(levelCount);
        // The level's cone angle and specular power.
        const float value = options.m_LevelValue[level];
        float coneAngle, specularPower;
        if (options.m_FilterType == kFilterCosinePower)
        {
            // The half angle is where the cosine raised to the given power has dropped to 0.001,
            // and it is doubled because a cone angle spans both sides. A power of 10 gives about
            // 59.9 degrees, so a cone of nearly 120. The lower bound keeps the exponent's division
            // away from zero.
            coneAngle = 2.0f * std::acos(std::pow(0.001f, 1.0f / std::max(value, 1e-6f))) * kRadiansToDegrees;
            specularPower = std::min(value, 4096.0f);
        }
        else
        {
            coneAngle = value;
            specularPower = 2.0f / std::pow(value / 180.0f + 0.00001f, 4.0f) - 1.0f;
        }
        if (options.m_SpecularModel == kSpecularPowerQuarter || options.m_SpecularModel == kSpecularPowerQuarterPlusOne)
            specularPower *= 0.25f;
        // Levels before the first fix-up level get neither shifted directions nor seam blending.
        const int fixupType = level < options.m_FixupFirstLevel ? static_cast<int>(kFixupNone) : options.m_FixupType;
        // Faces are stored level by level, so level 2 starts at surface 12.
        CImageSurface* target = destination + 6 * level;
        if (level == 0)
        {
            // A copy of the source, resampled when the sizes differ.
            for (int face = 0; face < 6; ++face)
            {
                // The blit works on pixels of four floats, 16 bytes each, so faces with another
                // channel count are passed over.
                if (source[face].m_NumChannels != 4 || target[face].m_NumChannels != 4)
                    continue;
                ImageReference from(source[face].m_Width, source[face].m_Height, source[face].m_Width * 16, kTexFormatARGBFloat, source[face].m_ImgData);
                ImageReference to(target[face].m_Width, target[face].m_Height, target[face].m_Width * 16, kTexFormatARGBFloat, target[face].m_ImgData);
                to.BlitImage(from, ImageReference::kBlitBilinearScale);
            }
            continue;
        }
        // The source is the previous level with its seams already blended, so blur builds up from
        // level to level and levels cannot be filtered side by side.
        CImageSurface* previous = destination + 6 * (level - 1);
        PrecomputeFilterLookupTables(context, options.m_FilterType, previous[0].m_Width, coneAngle, fixupType);
        FilterCubeSurfaces(previous, target, coneAngle, options.m_FilterType, options.m_UseSolidAngle, specularPower, options.m_SpecularModel,
                           fixupType, options.m_MaxFilterExtent, options.m_FilterExtentScale, context, &progress);
        // Runs once all six faces are filtered, as it reads and writes both sides of every edge.
        FixupCubeEdges(target, fixupType, options.m_FixupWidth);
    }
}

// ---- Spherical harmonics ----

void EvalSHBasis(const float direction[3], double basis[25])
{
    // Evaluates the 25 real basis functions of bands 0 to 4. The direction must be of unit length,
    // since the polynomials are simplified with x2 + y2 + z2 = 1. Functions of odd order carry a
    // minus sign; SHFilterCubeMap uses this basis both to project and to rebuild, so the signs
    // cancel there.
    static const double sqrtPi = std::sqrt(3.14159265358979323846);
    const double pi = 3.14159265358979323846;
    const double x = direction[0], y = direction[1], z = direction[2];
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    basis[0] = 1.0 / (2.0 * sqrtPi);
    basis[1] = -0.5 * std::sqrt(3.0 / pi) * y;
    basis[2] = 0.5 * std::sqrt(3.0 / pi) * z;
    basis[3] = -0.5 * std::sqrt(3.0 / pi) * x;
    basis[4] = 0.5 * std::sqrt(15.0 / pi) * x * y;
    basis[5] = -0.5 * std::sqrt(15.0 / pi) * y * z;
    basis[6] = 0.25 * std::sqrt(5.0 / pi) * (3.0 * z2 - 1.0);
    basis[7] = -0.5 * std::sqrt(15.0 / pi) * x * z;
    basis[8] = 0.25 * std::sqrt(15.0 / pi) * (x2 - y2);
    basis[9] = -0.25 * std::sqrt(35.0 / (2.0 * pi)) * (3.0 * x2 * y - y * y2);
    basis[10] = 0.5 * std::sqrt(105.0 / pi) * x * y * z;
    basis[11] = -0.25 * std::sqrt(21.0 / (2.0 * pi)) * y * (5.0 * z2 - 1.0);
    basis[12] = 0.25 * std::sqrt(7.0 / pi) * z * (5.0 * z2 - 3.0);
    basis[13] = -0.25 * std::sqrt(21.0 / (2.0 * pi)) * x * (5.0 * z2 - 1.0);
    basis[14] = 0.25 * std::sqrt(105.0 / pi) * (x2 - y2) * z;
    basis[15] = -0.25 * std::sqrt(35.0 / (2.0 * pi)) * (x * x2 - 3.0 * x * y2);
    basis[16] = 0.25 * std::sqrt(315.0 / pi) * x * y * (x2 - y2);
    basis[17] = -0.25 * std::sqrt(315.0 / (2.0 * pi)) * (3.0 * x2 * y - y * y2) * z;
    basis[18] = 0.25 * std::sqrt(45.0 / pi) * x * y * (7.0 * z2 - 1.0);
    basis[19] = -0.25 * std::sqrt(45.0 / (2.0 * pi)) * y * z * (7.0 * z2 - 3.0);
    basis[20] = 3.0 * (35.0 * z2 * z2 - 30.0 * z2 + 3.0) / (16.0 * sqrtPi);
    basis[21] = -0.25 * std::sqrt(45.0 / (2.0 * pi)) * x * z * (7.0 * z2 - 3.0);
    basis[22] = 0.125 * std::sqrt(45.0 / pi) * (x2 - y2) * (7.0 * z2 - 1.0);
    basis[23] = -0.25 * std::sqrt(315.0 / (2.0 * pi)) * (x * x2 - 3.0 * x * y2) * z;
    basis[24] = (1.0 / 16.0) * std::sqrt(315.0 / pi) * (x2 * x2 - 6.0 * x2 * y2 + y2 * y2);
}

// Blurs a cube into diffuse lighting: it projects all source texels onto 25 coefficients per
// channel, damps each band by its factor and evaluates the sum in each destination direction. The
// cost depends on the two sizes but not on any filter width.
void SHFilterCubeMap(CImageSurface* source, CImageSurface* destination, bool useSolidAngle, int fixupType, PrecomputeContext& context)
{
    const int sourceSize = source[0].m_Width;
    BuildNormalizerSolidAngleCubemap(sourceSize, context.normalizerFaces, fixupType);
    double coefficients[25][4] = {};
    double totalWeight = 0.0;
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < sourceSize; ++v)
            for (int u = 0; u < sourceSize; ++u)
            {
                const float* normal = context.normalizerFaces[face].GetSurfaceTexelPtr(u, v);
                const float* texel = source[face].GetSurfaceTexelPtr(u, v);
                // Texels near a face's corners cover less of the sphere than those at its centre;
                // without solid angles they all count the same.
                const double weight = useSolidAngle ? normal[3] : 1.0;
                double basis[25];
                EvalSHBasis(normal, basis);
                // A source without a fourth channel counts as having 1 there.
                const double channels[4] = {texel[0], texel[1], texel[2], source[face].m_NumChannels >= 4 ? texel[3] : 1.0};
                for (int k = 0; k < 25; ++k)
                    for (int c = 0; c < 4; ++c)
                        coefficients[k][c] += channels[c] * basis[k] * weight;
                totalWeight += weight;
            }
    // Scales the weights to add up to 4 pi, the whole sphere, in either weighting mode. A constant
    // source then comes back unchanged through band 0. With no weight at all, the coefficients
    // become 0.
    const double scale = totalWeight > 0.0 ? 4.0 * 3.14159265358979323846 / totalWeight : 0.0;
    for (int k = 0; k < 25; ++k)
        for (int c = 0; c < 4; ++c)
            coefficients[k][c] *= scale;
    const int destinationSize = destination[0].m_Width;
    // Replaces the source's directions in the context; the source itself is fully held in the
    // coefficients by now.
    BuildNormalizerSolidAngleCubemap(destinationSize, context.normalizerFaces, fixupType);
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < destinationSize; ++v)
            for (int u = 0; u < destinationSize; ++u)
            {
                double basis[25];
                EvalSHBasis(context.normalizerFaces[face].GetSurfaceTexelPtr(u, v), basis);
                float* texel = destination[face].GetSurfaceTexelPtr(u, v);
                const int channels = destination[face].m_NumChannels >= 4 ? 4 : std::min(destination[face].m_NumChannels, 3);
                for (int c = 0; c < channels; ++c)
                {
                    double value = 0.0;
                    for (int k = 0; k < 25; ++k)
                        value += coefficients[k][c] * basis[k] * kBandFactors[BandOf(k)];
                    texel[c] = static_cast<float>(value);
                }
            }
}

// ---- Seams ----

namespace
{
// faces.Texel(face, u, v): the channels floats of a texel.
// faces.Inward(face, edge): the floats from a texel to the next one inward
// from an edge, the same all along it within the fix-up width.
struct SurfaceTexels
{
    CImageSurface* faces;
    float* Texel(int face, int u, int v) const { return faces[face].GetSurfaceTexelPtr(u, v); }
    ptrdiff_t Inward(int face, int edge) const
    {
        // Counted in floats: moving in from a side edge steps by one texel, and from the top or
        // bottom by a whole row. It is negative for right and bottom, where inward means a smaller
        // coordinate.
        const ptrdiff_t step = edge < kEdgeTop ? faces[face].m_NumChannels : static_cast<ptrdiff_t>(faces[face].m_Width) * faces[face].m_NumChannels;
        return edge == kEdgeLeft || edge == kEdgeTop ? step : -step;
    }
};

// Within the band, the texels inward of a side edge lie in one row and those
// inward of the top or bottom edge in the whole rows there.
struct BandTexels
{
    const CubeFaceBands& faces;
    float* Texel(int face, int u, int v) const { return faces.GetTexelPtr(face, u, v); }
    ptrdiff_t Inward(int, int edge) const
    {
        const ptrdiff_t step = edge < kEdgeTop ? faces.m_NumChannels : static_cast<ptrdiff_t>(faces.m_Size) * faces.m_NumChannels;
        return edge == kEdgeLeft || edge == kEdgeTop ? step : -step;
    }
};

// Blends the borders in place, with the storage left to Faces so that whole surfaces and stored
// bands go through the same arithmetic. Corners come first and the edge loop leaves them out, so
// their three-way averages are final.
template<class Faces>
void FixupCubeEdgesOn(const Faces& faces, int size, int channels, int fixupType, int fixupWidth)
{
    // Single texels: all six become their average, whatever the type.
    if (size == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int face = 0; face < 6; ++face)
                sum += faces.Texel(face, 0, 0)[c];
            for (int face = 0; face < 6; ++face)
                faces.Texel(face, 0, 0)[c] = sum / 6.0f;
        }
        return;
    }
    // These types have already shifted the texel directions in TexelCoordToVect, so their borders
    // need no averaging. That function leaves size 1 alone, which is why the single-texel case
    // comes before this test.
    if (fixupType == kFixupBend || fixupType == kFixupWarp || fixupType == kFixupStretch)
        return;
    // 1. Each cube corner's three texels take their average.
    const int cornerU[4] = {0, size - 1, 0, size - 1}, cornerV[4] = {0, 0, size - 1, size - 1};
    for (int corner = 0; corner < 8; ++corner)
    {
        float* texels[3];
        int found = 0;
        // Each corner number occurs in the table for exactly three faces, and the search gathers
        // those texels.
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 4; ++i)
                if (sg_CubeCornerList[face][i] == corner && found < 3)
                    texels[found++] = faces.Texel(face, cornerU[i], cornerV[i]);
        if (found != 3)
            continue;
        for (int c = 0; c < channels; ++c)
        {
            const float average = (texels[0][c] + texels[1][c] + texels[2][c]) * 0.33333334f;
            for (int t = 0; t < 3; ++t)
                texels[t][c] = average;
        }
    }
    // A face of size 2 consists of corner texels only.
    if (size < 3)
        return;
    // 2. The edges: each pair of touching texels takes its average, and the
    // texels inward follow by the fraction of their distance. Every channel of
    // a texel goes through the same operations in the same order whichever loop
    // runs outside, and four channels at once in vector lanes: a step writes
    // texels no other step of the same pair reads.
    const int width = std::min(fixupWidth, size / 2);
    const bool smooth = fixupType == kFixupPullSmooth || fixupType == kFixupAverageSmooth;
    const bool pull = fixupType == kFixupPullLinear || fixupType == kFixupPullSmooth;
    std::vector<float> fractions(static_cast<size_t>(std::max(width, 1)));
    for (int k = 1; k < width; ++k)
    {
        // At width 4 the fractions for distances 1 to 3 are 0.75, 0.5 and 0.25. The smooth types
        // bend them to about 0.844, 0.5 and 0.156, so the blend starts and ends gently. Entry 0 is
        // not read, as the border texel takes the average outright.
        float f = static_cast<float>(width - k) / static_cast<float>(width);
        if (smooth)
            f = (3.0f - 2.0f * f) * f * f;
        fractions[k] = f;
    }
    // Three runs of channels floats: both border texels as they were, then their mean. The old
    // values must be kept because the border is overwritten before the inward texels are adjusted.
    std::vector<float> seam(static_cast<size_t>(channels) * 3);
    float* const originalA = seam.data();
    float* const originalB = originalA + channels;
    float* const mean = originalB + channels;
    const __m128 half = _mm_set1_ps(0.5f);
    // Texels near a corner lie within reach of two edges and are adjusted by both, so for the
    // averaging types the order of the list affects the result.
    for (const int* edgeEntry : sg_CubeEdgeList)
    {
        const int face = edgeEntry[0], edge = edgeEntry[1];
        const Neighbour neighbour = sg_CubeNgh[face][edge];
        const bool opposite = EdgesRunOpposite(edge, neighbour.edge);
        const ptrdiff_t inwardA = faces.Inward(face, edge), inwardB = faces.Inward(neighbour.face, neighbour.edge);
        // Positions 0 and size - 1 are the corners already settled above.
        for (int along = 1; along <= size - 2; ++along)
        {
            // At size 8 position 2 meets position 5 when the edges run opposite.
            const int otherAlong = opposite ? size - 1 - along : along;
            int u, v, nu, nv;
            EdgeTexel(edge, along, 0, size, u, v);
            EdgeTexel(neighbour.edge, otherAlong, 0, size, nu, nv);
            float* a = faces.Texel(face, u, v);
            float* b = faces.Texel(neighbour.face, nu, nv);
            if (channels == 4)
            {
                const __m128 valueA = _mm_loadu_ps(a), valueB = _mm_loadu_ps(b);
                const __m128 average = _mm_mul_ps(_mm_add_ps(valueA, valueB), half);
                _mm_storeu_ps(a, average);
                _mm_storeu_ps(b, average);
                const __m128 changeA = _mm_sub_ps(valueA, average), changeB = _mm_sub_ps(valueB, average);
                float* inA = a;
                float* inB = b;
                for (int k = 1; k < width; ++k)
                {
                    inA += inwardA;
                    inB += inwardB;
                    const __m128 f = _mm_set1_ps(fractions[k]);
                    const __m128 oldA = _mm_loadu_ps(inA), oldB = _mm_loadu_ps(inB);
                    // Pulling shifts inward texels by a share of the border's own change and so
                    // keeps their detail, while averaging draws them towards the mean. With
                    // borders 10 and 6 the mean is 8 and the first border changes by 2; at
                    // fraction 0.5, an inward texel of 12 becomes 11 when pulled and 10 when
                    // averaged.
                    if (pull)
                    {
                        _mm_storeu_ps(inA, _mm_sub_ps(oldA, _mm_mul_ps(changeA, f)));
                        _mm_storeu_ps(inB, _mm_sub_ps(oldB, _mm_mul_ps(changeB, f)));
                    }
                    else
                    {
                        _mm_storeu_ps(inA, _mm_sub_ps(oldA, _mm_mul_ps(_mm_sub_ps(oldA, average), f)));
                        _mm_storeu_ps(inB, _mm_sub_ps(oldB, _mm_mul_ps(_mm_sub_ps(oldB, average), f)));
                    }
                }
                continue;
            }
            for (int c = 0; c < channels; ++c)
            {
                // Saved before a and b are overwritten, as the pull below needs the old
                // difference.
                originalA[c] = a[c];
                originalB[c] = b[c];
                mean[c] = (originalA[c] + originalB[c]) * 0.5f;
                a[c] = b[c] = mean[c];
            }
            float* inA = a;
            float* inB = b;
            for (int k = 1; k < width; ++k)
            {
                inA += inwardA;
                inB += inwardB;
                const float f = fractions[k];
                if (pull)
                    for (int c = 0; c < channels; ++c)
                    {
                        inA[c] -= (originalA[c] - mean[c]) * f;
                        inB[c] -= (originalB[c] - mean[c]) * f;
                    }
                else
                    for (int c = 0; c < channels; ++c)
                    {
                        inA[c] -= (inA[c] - mean[c]) * f;
                        inB[c] -= (inB[c] - mean[c]) * f;
                    }
            }
        }
    }
}
}  // namespace

// A width of 0 turns the whole fix-up off, including the averaging of single-texel faces. Size and
// channel count are read from face 0 and must hold for all six.
void FixupCubeEdges(CImageSurface* faces, int fixupType, int fixupWidth)
{
    if (fixupType == kFixupNone || fixupWidth == 0)
        return;
    const int size = faces[0].m_Width;
    const int channels = faces[0].m_NumChannels;
    if (size <= 0 || channels <= 0)
        return;
    FixupCubeEdgesOn(SurfaceTexels{faces}, size, channels, fixupType, fixupWidth);
}

// The depth of border that has to be stored for a fix-up: the same limit of half a face as in the
// blending, but at least one texel. Size 16 with width 3 gives 3, and size 1 gives 1.
int CubeFaceBands::BandFor(int size, int fixupWidth)
{
    return std::min(std::max(std::min(fixupWidth, size / 2), 1), std::max(size, 1));
}

size_t CubeFaceBands::TexelCount(int size, int band)
{
    // The rows near the top and bottom are stored whole, the rows between them only at their two
    // ends. Size 16 with band 3 needs 6 * 16 + 10 * 6 = 156 texels instead of 256. The min and max
    // cover bands that meet in the middle.
    const size_t whole = static_cast<size_t>(std::min(2 * band, size)) * size;
    return whole + static_cast<size_t>(std::max(size - 2 * band, 0)) * 2 * band;
}

// The same blending on stored bands. It looks up the border texels and steps inward from there, so
// the bands must be at least as deep as BandFor gives for this size and width.
void FixupCubeEdges(const CubeFaceBands& faces, int fixupType, int fixupWidth)
{
    if (fixupType == kFixupNone || fixupWidth == 0 || faces.m_Size <= 0 || faces.m_NumChannels <= 0)
        return;
    FixupCubeEdgesOn(BandTexels{faces}, faces.m_Size, faces.m_NumChannels, fixupType, fixupWidth);
}
