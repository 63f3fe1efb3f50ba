/*
 * Turns particles into quads of four world-space vertices each, and reorders the particles
 * themselves for drawing. SetMatrices must run before SetSpansAndNormals, which reads the view
 * matrix and its inverse; SetTiles fills the values used to look up sheet frames.
 * GenerateParticleGeometry then picks the loop for the render mode and writes the vertices of one
 * range of particles. Sort computes a key per particle, orders the keys and moves the particles to
 * match, so it has to run before the geometry for its order to show. Particles and temporary data
 * are parallel arrays that share one index.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
struct SheetFrame
{
    // V grows upwards, so vMax is the top edge of the frame and vMin the bottom edge.
    float uMin, uMax, vMin, vMax;
};

// Row 0 is the top row of the texture; a frame past the last addresses the
// rows below the sheet (the next frame is never wrapped).
SheetFrame FrameBounds(const ParticleSystemGeomConstInputData& c, int frame)
{
    // SetTiles keeps the tile count at 1 or more, so this cannot divide by zero. With 4 by 2
    // tiles, frame 5 is row 1, column 1.
    const int row = frame / c.m_NumTilesX;
    const int column = frame - row * c.m_NumTilesX;
    SheetFrame f;
    f.uMin = static_cast<float>(column) * c.m_AnimUScale;
    f.uMax = f.uMin + c.m_AnimUScale;
    // Rows count down while V counts up, hence the subtraction. With 2 rows, row 0 spans 0.5 to 1
    // and row 1 spans 0 to 0.5; frame 8 of a 4 by 2 sheet falls in row 2, from -0.5 to 0.
    f.vMin = (1.0f - c.m_AnimVScale) - static_cast<float>(row) * c.m_AnimVScale;
    f.vMax = f.vMin + c.m_AnimVScale;
    return f;
}

// For directions: the matrix's translation plays no part, but any scale in it stays in the result,
// which is not normalized.
inline Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

inline void WriteQuad(ParticleSystemVertex* out, const Vector3f corners[4], const Vector3f normals[4], ColorRGBA32 color, const SheetFrame& frame,
               const SheetFrame& next, float blend)
{
    // Corners run top left, top right, bottom right, bottom left in texture terms. The callers
    // must fill corners in this same order, or the image comes out mirrored or twisted.
    const float us[4] = {frame.uMin, frame.uMax, frame.uMax, frame.uMin};
    const float vs[4] = {frame.vMax, frame.vMax, frame.vMin, frame.vMin};
    const float nus[4] = {next.uMin, next.uMax, next.uMax, next.uMin};
    const float nvs[4] = {next.vMax, next.vMax, next.vMin, next.vMin};
    for (int k = 0; k < 4; ++k)
    {
        ParticleSystemVertex& v = out[k];
        v.position = corners[k];
        v.normal = normals[k];
        v.color = color;
        v.uv[0] = us[k];
        v.uv[1] = vs[k];
        v.nextFrame[0] = nus[k];
        v.nextFrame[1] = nvs[k];
        v.nextFrame[2] = blend;
        v.nextFrame[3] = 0.0f;
    }
}
}  // namespace

void ParticleSystemGeomConstInputData::SetMatrices(const Matrix4x4f& view, const Matrix4x4f& localToWorld)
{
    m_ViewMatrix = view;
    m_LocalToWorld = localToWorld;
    // The right-hand matrix acts first, so this takes a particle from its local space to view
    // space in one step.
    m_ModelView = view * localToWorld;
    // A view matrix that cannot be inverted leaves the identity, so the later offsets and normals
    // are still computed from defined values.
    if (!InvertMatrix4x4_General3D(view.GetPtr(), m_ViewToWorld.GetPtr()))
        m_ViewToWorld = Matrix4x4f::identity;
}

void ParticleSystemGeomConstInputData::SetTiles(int tilesX, int tilesY)
{
    // At least one tile each way, so neither the scales below nor the row division in FrameBounds
    // divides by zero.
    m_NumTilesX = std::max(tilesX, 1);
    m_NumTilesY = std::max(tilesY, 1);
    m_NumTiles = static_cast<float>(m_NumTilesX) * static_cast<float>(m_NumTilesY);
    m_AnimUScale = 1.0f / static_cast<float>(m_NumTilesX);
    m_AnimVScale = 1.0f / static_cast<float>(m_NumTilesY);
}

void ParticleSystemGeomConstInputData::SetSpansAndNormals(int renderMode, float normalDirection)
{
    const Matrix4x4f& view = m_ViewMatrix;
    if (renderMode == kRenderVerticalBillboard)
    {
        // The cross product vanishes when the two directions are parallel, which is why
        // NormalizeSafe is used instead of a plain division by the length.
        const Vector3f x = NormalizeSafe(Cross(Vector3f(0, 1, 0), Rotate(view, Vector3f(0, 0, 1))));
        m_XSpan = Rotate(view, x);
        m_YSpan = Rotate(view, Vector3f(0, 1, 0));
    }
    else
    {
        // The world axes of a flat, horizontal quad, held in view space because GenerateQuads
        // turns its offsets back with m_ViewToWorld. Plain and stretched billboards also come
        // through here, but their loops do not read the spans.
        m_XSpan = Rotate(view, Vector3f(-1, 0, 0));
        m_YSpan = Rotate(view, Vector3f(0, 0, 1));
    }
    // Maps 0 to 1 onto 0 to 90 degrees, in radians. At 0 the sine is 0 and normals fan out along
    // the corner offsets; at 1 the cosine is practically 0 and all four corners share one normal;
    // at 0.5 both parts weigh about 0.707.
    const float angle = normalDirection * 90.0f * 0.017453292f;
    Vector3f base(0, 0, 1);
    if (renderMode == kRenderHorizontalBillboard || renderMode == kRenderVerticalBillboard)
        base = Rotate(view, NormalizeSafe(Cross(m_XSpan, m_YSpan)));
    // Stored in world space, because it is added to corner offsets that are in world space by
    // then.
    m_BentNormalVector = Rotate(m_ViewToWorld, base * std::sin(angle));
    m_BentNormalFactor = (renderMode == kRenderBillboard ? kParticleBillboardCornerFactor : 1.0f) * std::cos(angle);
}

namespace
{
// One loop per render mode (the horizontal and vertical modes share one: they
// differ in the spans only) and per sheet use, so neither is decided per
// particle.
template<int kMode, bool kSheet>
void GenerateQuads(ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& c, const ParticleSystemRendererData& data,
                   const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& temp, size_t begin, size_t end)
{
    const Vector3f B = c.m_BentNormalVector;
    const float f = c.m_BentNormalFactor;
    const SheetFrame whole{0, 1, 0, 1};
    // The output starts at the first particle of the range, not at particle 0: a range from 10 to
    // 15 fills out[0] to out[19]. The buffer needs four vertices for every particle in the range.
    for (size_t i = begin; i < end; ++i, out += 4)
    {
        const Vector3f& local = particles.position[i];
        const Vector3f P = c.m_LocalToWorld.MultiplyPoint3(local);
        const float z = c.m_ModelView.MultiplyPoint3(local).z;
        // The size cap is linear in view depth. With a plane scale of -0.5 and an ortho size of 0,
        // a particle at z = -10 is capped at 5; at z = 2 the limit is -1, and a negative limit
        // leaves the size alone.
        const float limit = z * c.m_MaxPlaneScale + c.m_MaxOrthoSize;
        // Kept apart from the capped size: a stretched particle takes its width from the capped
        // value but its length from this one.
        const float startSize = temp.size[i];
        float size = startSize;
        if (limit >= 0.0f && size > limit)
            size = limit;
        const float hs = size * 0.5f;

        SheetFrame frame = whole, next = whole;
        float blend = 0.0f;
        if (kSheet)
        {
            const float w = temp.sheetIndex[i] * c.m_NumTiles;
            // Sheet values come from curves: a NaN or out-of-range value must
            // not become an undefined integer conversion.
            const float clamped = std::isfinite(w) ? std::min(std::max(w, 0.0f), c.m_NumTiles) : 0.0f;
            // With 8 tiles, a sheet value of 0.3 gives 2.4: frame 2, blended 0.4 of the way to
            // frame 3. Infinite values, like NaN, have become frame 0.
            const int index = static_cast<int>(clamped);
            blend = clamped - static_cast<float>(index);
            frame = FrameBounds(c, index);
            next = FrameBounds(c, index + 1);
        }
        const ColorRGBA32 color = temp.color[i];

        Vector3f corners[4], normals[4];
        if (kMode == kRenderStretched)
        {
            const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
            // The subtraction happens in view space, so m_CameraVelocity has to be given in that
            // space too.
            const Vector3f V = c.m_ModelView.MultiplyVector3(v) - c.m_CameraVelocity * data.m_CameraVelocityScale;
            // A particle that hardly moves keeps this tail, which lies on its head, so its quad
            // has no area. Four vertices are still written, which keeps the fixed layout of four
            // per particle.
            Vector3f tail = P;
            Vector3f side(hs, 0, 0);
            const float speed2 = SqrMagnitude(V);
            if (speed2 > Vector3f::epsilon)
            {
                const Vector3f E = c.m_ViewMatrix.MultiplyPoint3(P);
                // Multiplied by V, this gives a length of size times length scale plus speed times
                // velocity scale. For size 0.5, length scale 2, velocity scale 0.1 and speed 10, k
                // is 0.2 and the tail lies 2 units behind.
                const float k = startSize * data.m_LengthScale / std::sqrt(speed2) + data.m_VelocityScale;
                const Vector3f T = E - V * k;
                // The x and y of the cross product of T and E: a direction across the streak as
                // seen from the eye. It is zero when head and tail lie on one line through the
                // eye, hence the test before dividing.
                float sx = E.z * T.y - E.y * T.z, sy = E.x * T.z - E.z * T.x;
                const float len2 = sx * sx + sy * sy;
                if (len2 == 0.0f)
                    sx = sy = 0.0f;
                else
                {
                    const float scale = hs / std::sqrt(len2);
                    sx *= scale;
                    sy *= scale;
                }
                side = Vector3f(sx, sy, 0);
                tail = c.m_ViewToWorld.MultiplyPoint3(T);
            }
            const Vector3f S = Rotate(c.m_ViewToWorld, side);
            // Going head, tail, tail, head makes U run along the streak and V across it.
            corners[0] = P + S;
            corners[1] = tail + S;
            corners[2] = tail - S;
            corners[3] = P - S;
            normals[0] = normals[1] = B + S * f;
            normals[2] = normals[3] = B - S * f;
        }
        else
        {
            Vector3f d0, d1;
            if (kMode == kRenderBillboard)
            {
                // At rotation 0 the offsets are (-hs, hs) and (hs, hs), the top left and top right
                // corners that WriteQuad expects. A positive angle turns the quad clockwise in the
                // view's x-y plane.
                const float a = particles.rotation[i];
                const float sa = std::sin(a), ca = std::cos(a);
                d0 = Vector3f(hs * (sa - ca), hs * (sa + ca), 0);
                d1 = Vector3f(hs * (sa + ca), hs * (ca - sa), 0);
            }
            else
            {
                // The added 0.7853981 is 45 degrees in radians. At rotation 0 sine and cosine are
                // then equal, so corner 0 points along X + Y and corner 1 along Y - X.
                const float a = particles.rotation[i] + 0.7853981f;
                const float sa = std::sin(a), ca = std::cos(a);
                d0 = (c.m_XSpan * ca + c.m_YSpan * sa) * hs;
                d1 = (c.m_YSpan * ca - c.m_XSpan * sa) * hs;
            }
            // Two offsets are enough, since the opposite corners are their negatives. They are
            // turned into world space because P is already there.
            const Vector3f D0 = Rotate(c.m_ViewToWorld, d0), D1 = Rotate(c.m_ViewToWorld, d1);
            corners[0] = P + D0;
            corners[1] = P + D1;
            corners[2] = P - D0;
            corners[3] = P - D1;
            normals[0] = B + D0 * f;
            normals[1] = B + D1 * f;
            normals[2] = B - D0 * f;
            normals[3] = B - D1 * f;
        }
        WriteQuad(out, corners, normals, color, frame, next, blend);
    }
}

template<int kMode>
void GenerateQuads(bool sheet, ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& c, const ParticleSystemRendererData& data,
                   const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& temp, size_t begin, size_t end)
{
    // Turns the run-time flag into a template argument once per call, outside the particle loop.
    if (sheet)
        GenerateQuads<kMode, true>(out, c, data, particles, temp, begin, end);
    else
        GenerateQuads<kMode, false>(out, c, data, particles, temp, begin, end);
}
}  // namespace

bool GenerateParticleGeometry(int renderMode, ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& c,
                              const ParticleSystemRendererData& data, const ParticleSystemParticles& particles,
                              const ParticleSystemParticlesTempData& temp, size_t begin, size_t end)
{
    const bool sheet = c.m_UsesSheetIndex;
    switch (renderMode)
    {
        case kRenderBillboard: GenerateQuads<kRenderBillboard>(sheet, out, c, data, particles, temp, begin, end); return true;
        case kRenderStretched: GenerateQuads<kRenderStretched>(sheet, out, c, data, particles, temp, begin, end); return true;
        case kRenderHorizontalBillboard:
        case kRenderVerticalBillboard: GenerateQuads<kRenderHorizontalBillboard>(sheet, out, c, data, particles, temp, begin, end); return true;
        // An unknown mode leaves the output untouched, so the caller must not draw the buffer when
        // this returns false.
        default: return false;
    }
}

size_t GenerateSortIndices(ParticleSort* out, const Vector3f& n, float d, const ParticleSystemParticles& particles, int sortMode)
{
    const size_t count = particles.array_size();
    // Copies the bits, not the value. For non-negative floats the unsigned order of the bits
    // equals the order of the values, which lets the keys be sorted as integers.
    auto bits = [](float value) {
        uint32_t b;
        std::memcpy(&b, &value, sizeof(b));
        return b;
    };
    switch (sortMode)
    {
        case kSortByDistance:
            for (size_t i = 0; i < count; ++i)
            {
                // All keys negative: their bit patterns then order by
                // magnitude, the farthest in front of the plane first.
                const float distance = std::min(Dot(n, particles.position[i]) + d, -1.1920929e-07f);
                // A distance of -10 has a larger bit pattern than -2, so it comes first when the
                // greatest key leads. Points on or behind the plane all share the smallest key and
                // go last.
                out[i] = ParticleSort{static_cast<uint32_t>(i), bits(distance)};
            }
            return count;
        // Ages 30 and 90 give keys 70 and 10, so the older particle comes later in the order and
        // is drawn on top. The age must not pass 100, or the key turns negative and its bits jump
        // to the front.
        case kSortOldestOnTop:
            for (size_t i = 0; i < count; ++i)
                out[i] = ParticleSort{static_cast<uint32_t>(i), bits(100.0f - particles.agePercent[i])};
            return count;
        case kSortYoungestOnTop:
            for (size_t i = 0; i < count; ++i)
                out[i] = ParticleSort{static_cast<uint32_t>(i), bits(particles.agePercent[i])};
            return count;
        default:
            return 0;
    }
}

namespace
{
// Greatest key first, by a least-significant-digit radix sort of the four
// key bytes into scratch (as many records as the input); bytes all records
// share are skipped. Stable, so equal keys keep their order, which the
// comparison order leaves open anyway.
void RadixSortDescending(ParticleSort* records, ParticleSort* scratch, size_t count)
{
    // All four byte counts are taken in one pass, since reordering the records does not change
    // them. The keys are inverted, so ascending passes give a descending result.
    uint32_t histograms[4][256] = {};
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t key = ~records[i].key;
        for (int d = 0; d < 4; ++d)
            ++histograms[d][(key >> (8 * d)) & 0xFF];
    }
    ParticleSort* from = records;
    ParticleSort* to = scratch;
    for (int d = 0; d < 4; ++d)
    {
        uint32_t* h = histograms[d];
        // Reads the first record, so the input must not be empty; Sort returns earlier in that
        // case.
        if (h[(~from[0].key >> (8 * d)) & 0xFF] == count)
            continue;
        uint32_t sum = 0;
        // Turns counts into starting positions: counts of 3, 0 and 2 become 0, 3 and 3.
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t n = h[b];
            h[b] = sum;
            sum += n;
        }
        // Must run from front to back: records with equal bytes then keep the order of the earlier
        // passes, on which the whole sort depends.
        for (size_t i = 0; i < count; ++i)
        {
            const ParticleSort r = from[i];
            to[h[(~r.key >> (8 * d)) & 0xFF]++] = r;
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result sits in scratch and has to be copied back.
    if (from != records)
        std::memcpy(records, from, count * sizeof(ParticleSort));
}
}  // namespace

void Sort(const Matrix4x4f& m, ParticleSystemParticles& particles, int sortMode, ParticleSystemParticlesTempData* temp, bool moveTempData)
{
    // Rejected before any work, so GenerateSortIndices below fills every record and its return
    // value need not be checked.
    if (sortMode < kSortByDistance || sortMode > kSortYoungestOnTop)
        return;
    const size_t count = particles.array_size();
    if (count == 0)
        return;
    // The view-space depth of a point is the third row of the matrix applied
    // to it. (The plane through the translation column, -(n . t), gives the
    // same only when that row is (0, 0, -1): any turned view then sorted by
    // a plane through the wrong point.)
    const Vector3f n(m[2], m[6], m[10]);
    // Elements 2, 6, 10 and 14 form the third row in column-major storage. The matrix passed in
    // must take particles.position, in whatever space it is kept, to view space.
    const float d = m[14];
    // Small systems sort on the stack; the rest in one temporary block,
    // which also holds the radix sort's scratch.
    constexpr size_t kStackRecords = 248;
    ParticleSort stackRecords[kStackRecords];
    ParticleSort* block = nullptr;
    ParticleSort* records = stackRecords;
    if (count > kStackRecords)
    {
        // Twice the count: the first half holds the records, the second half the scratch. 249
        // particles are the first to need it, with room for 498 records.
        block = static_cast<ParticleSort*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, count * 2 * sizeof(ParticleSort), 16));
        records = block;
    }
    GenerateSortIndices(records, n, d, particles, sortMode);
    if (block != nullptr)
        RadixSortDescending(records, block + count, count);
    else
        std::sort(records, records + count, &ParticleSort::CompareValue);
    // The keys are spent: the key field of entry index[k] now holds particle
    // index[k]'s destination, and each cycle of the permutation is walked once.
    for (size_t k = 0; k < count; ++k)
        records[records[k].index].key = static_cast<uint32_t>(k);
    for (size_t i = 0; i < count; ++i)
    {
        // If the sorted order is particles 2, 0, 1, the keys start as 1, 2, 0. Slot 0 swaps with
        // slot 1, then with slot 2, and the array reads 2, 0, 1. Each swap settles one particle,
        // so the loop ends.
        while (records[i].key != i)
        {
            const uint32_t j = records[i].key;
            particles.element_swap(i, j);
            // Temporary data already computed per particle has to move along, or sizes, colours
            // and sheet values would end up on the wrong particles.
            if (moveTempData && temp != nullptr)
                temp->element_swap(i, j);
            std::swap(records[i].key, records[j].key);
        }
    }
    // There is no return between the allocation and this point; a new early exit in between would
    // have to free the block too.
    if (block != nullptr)
        VEZOD_FREE(kMemTempAlloc, block);
}
