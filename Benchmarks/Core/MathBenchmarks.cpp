// Matrix products and inverses against GLM and Eigen, point transforms against a
// memcpy of the same bytes, and packed four-plane box culling against the scalar
// form, all in one run.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
// Enough matrices to defeat constant folding, few enough to stay in L1/L2.
const size_t kMatrixCount = 256;

// Holds the same input matrices in the types of all three libraries, so every row works on equal
// operands. The outputs are sized up front, so the timed loops only assign and don't allocate.
struct MatrixSet
{
    // a is affine (translation, rotation, scale) and feeds the affine inverses; b has a changed
    // bottom row and feeds the general ones. The products use both.
    std::vector<Matrix4x4f> a, b, out;
    std::vector<glm::mat4> glmA, glmB, glmOut;
    std::vector<Eigen::Matrix4f> eigenA, eigenB, eigenOut;
    std::vector<Eigen::Affine3f> eigenAffine, eigenAffineOut;

    MatrixSet()
    {
        std::mt19937 engine(7);
        // Scale stays in 0.5 to 2, away from zero, so each matrix in a can be inverted: its
        // determinant lies between 0.125 and 8.
        std::uniform_real_distribution<float> value(-1.0f, 1.0f), scale(0.5f, 2.0f);
        for (size_t i = 0; i < kMatrixCount; ++i)
        {
            Quaternionf q = Normalize(Quaternionf(value(engine), value(engine), value(engine), value(engine)));
            Matrix4x4f m, n;
            m.SetTRS(Vector3f(value(engine), value(engine), value(engine)) * 10.0f, q,
                     Vector3f(scale(engine), scale(engine), scale(engine)));
            n = m;
            // A projection-like, non-affine second operand for the general inverse.
            n.Get(3, 2) = -1.0f;
            // The bottom row goes from (0, 0, 0, 1) to (0, 0, -1, 0.5), so a point gets w = 0.5 -
            // z; z = 2 gives w = -1.5. An inverse that assumes an affine matrix would be wrong for
            // b.
            n.Get(3, 3) = 0.5f;
            a.push_back(m);
            b.push_back(n);
        }
        out.resize(kMatrixCount);
        for (size_t i = 0; i < kMatrixCount; ++i)
        {
            glm::mat4 ga, gb;
            // 64 bytes are the sixteen floats, copied in storage order with no transpose. GLM and
            // Eigen's default both store column by column, so the copies stand for the same matrix
            // only while m_Data has that layout too.
            std::memcpy(&ga[0][0], a[i].m_Data, 64);
            std::memcpy(&gb[0][0], b[i].m_Data, 64);
            glmA.push_back(ga);
            glmB.push_back(gb);
            // The Map only views m_Data; push_back makes the copy that eigenA owns.
            eigenA.push_back(Eigen::Map<const Eigen::Matrix4f>(a[i].m_Data));
            eigenB.push_back(Eigen::Map<const Eigen::Matrix4f>(b[i].m_Data));
            Eigen::Affine3f affine;
            affine.matrix() = eigenA.back();
            eigenAffine.push_back(affine);
        }
        glmOut.resize(kMatrixCount);
        eigenOut.resize(kMatrixCount);
        eigenAffineOut.resize(kMatrixCount);
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so the setup isn't
// measured. Later rows reuse the inputs and overwrite the shared outputs, so no row may change an
// input.
MatrixSet& Matrices()
{
    static MatrixSet set;
    return set;
}

void SetItems(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
}

static void BM_Multiply_Vezod(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4(&s.a[i], &s.b[i], &s.out[i]);
        // Counts as a read and write of all memory, so the compiler can't drop the stores to out
        // as unused.
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_Multiply_Vezod);

static void BM_Multiply_VezodReference(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4REF(&s.a[i], &s.b[i], &s.out[i]);
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_Multiply_VezodReference);

static void BM_Multiply_Glm(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.glmOut[i] = s.glmA[i] * s.glmB[i];
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_Multiply_Glm);

static void BM_Multiply_Eigen(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        // noalias writes the product straight into eigenOut; by default Eigen evaluates it into a
        // temporary first. This is valid because the output never overlaps an operand.
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.eigenOut[i].noalias() = s.eigenA[i] * s.eigenB[i];
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_Multiply_Eigen);

static void BM_InverseFull_Vezod(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            benchmark::DoNotOptimize(InvertMatrix4x4_Full(s.b[i].m_Data, s.out[i].m_Data));
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseFull_Vezod);

static void BM_InverseFull_Glm(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.glmOut[i] = glm::inverse(s.glmB[i]);
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseFull_Glm);

static void BM_InverseFull_Eigen(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.eigenOut[i] = s.eigenB[i].inverse();
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseFull_Eigen);

// Must read a, not b: the affine forms rely on a bottom row of (0, 0, 0, 1).
static void BM_InverseAffine_Vezod(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            benchmark::DoNotOptimize(InvertMatrix4x4_General3D(s.a[i].m_Data, s.out[i].m_Data));
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseAffine_Vezod);

static void BM_InverseAffine_Glm(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.glmOut[i] = glm::affineInverse(s.glmA[i]);
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseAffine_Glm);

static void BM_InverseAffine_Eigen(benchmark::State& state)
{
    MatrixSet& s = Matrices();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            s.eigenAffineOut[i] = s.eigenAffine[i].inverse(Eigen::Affine);
        benchmark::ClobberMemory();
    }
    SetItems(state);
}
BENCHMARK(BM_InverseAffine_Eigen);

namespace
{
// 1,048,576 points; at three floats each that is 12 MiB per array, so these rows depend on memory
// bandwidth as well as arithmetic.
const size_t kPointCount = 1 << 20;

struct PointSet
{
    std::vector<Vector3f> in, out;
    Matrix4x4f matrix;
    PointSet() : in(kPointCount), out(kPointCount)
    {
        std::mt19937 engine(11);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        for (Vector3f& p : in)
            p.Set(value(engine), value(engine), value(engine));
        // The quaternion's squares sum to 0.95, so it needs normalizing to be a pure rotation.
        matrix.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 3, 4));
    }
};

PointSet& Points()
{
    static PointSet set;
    return set;
}

// Bytes read plus bytes written, the same count for both benchmarks.
void SetPointBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * kPointCount * sizeof(Vector3f) * 2);
}
}

static void BM_TransformPoints3x4_1M(benchmark::State& state)
{
    PointSet& s = Points();
    for (auto _ : state)
    {
        TransformPoints3x4(s.matrix, s.in.data(), s.out.data(), (int)kPointCount);
        benchmark::ClobberMemory();
    }
    SetPointBytes(state);
}
BENCHMARK(BM_TransformPoints3x4_1M);

// Same points and matrix as the batch row, but one call per point, so the gap between the two is
// the gain of the batch form.
static void BM_TransformPoints3x4_1M_PerPoint(benchmark::State& state)
{
    PointSet& s = Points();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPointCount; ++i)
            s.out[i] = s.matrix.MultiplyPoint3(s.in[i]);
        benchmark::ClobberMemory();
    }
    SetPointBytes(state);
}
BENCHMARK(BM_TransformPoints3x4_1M_PerPoint);

// Moves the same bytes with no arithmetic, a yardstick for how close the transforms come to plain
// copying.
static void BM_Memcpy_1M_Points(benchmark::State& state)
{
    PointSet& s = Points();
    for (auto _ : state)
    {
        std::memcpy(s.out.data(), s.in.data(), kPointCount * sizeof(Vector3f));
        benchmark::ClobberMemory();
    }
    SetPointBytes(state);
}
BENCHMARK(BM_Memcpy_1M_Points);

namespace
{
const size_t kBoxCount = 4096;

struct CullSet
{
    // Boxes scattered around the camera (most are rejected by an early plane) and
    // boxes inside the view (every plane must be tested).
    std::vector<AABB> scattered, visible;
    Plane planes[6];
    // Room for eight planes of four floats: six planes take one group of four and part of a
    // second.
    alignas(16) float packed[32];
    int packedCount;
    CullSet()
    {
        Matrix4x4f projection, view, viewProjection, clipToWorld;
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
        view.SetTRInverse(Vector3f(0, 2, 10), Normalize(Quaternionf(0.05f, 0.2f, 0.0f, 1.0f)));
        // The view is applied first, then the projection, so the planes taken from this matrix are
        // in world space, like the boxes.
        viewProjection = projection * view;
        InvertMatrix4x4_Full(viewProjection.GetPtr(), clipToWorld.GetPtr());
        // The six clip planes of the view-projection matrix (row 3 plus or minus rows 0, 1, 2).
        for (int k = 0; k < 6; ++k)
        {
            // k / 2 picks the row and k % 2 the sign: k = 3 gives row 3 minus row 1. A visible
            // point has -w <= x <= w, and likewise y and z, so each plane is positive on its inner
            // side.
            Vector4f r = viewProjection.GetRow(k / 2), w = viewProjection.GetRow(3);
            Vector4f p = k % 2 ? w - r : w + r;
            planes[k] = Plane(p.x, p.y, p.z, p.w);
            planes[k].Normalize();
        }
        // Has to follow the loop above, since it packs the finished, normalized planes.
        packedCount = PrepareOptimizedPlanes(planes, 6, packed);
        std::mt19937 engine(13);
        std::uniform_real_distribution<float> position(-150.0f, 150.0f), size(0.5f, 5.0f), clip(-0.9f, 0.9f);
        for (size_t i = 0; i < kBoxCount; ++i)
        {
            Vector3f extent(size(engine), size(engine), size(engine));
            // Height is squeezed to -30 to 30 while the other axes span -150 to 150.
            scattered.push_back(AABB(Vector3f(position(engine), position(engine) * 0.2f, position(engine)), extent));
            Vector3f inside;
            // Clip coordinates within 0.9 of zero put each centre inside all six planes, so no
            // plane can reject the box. Depth isn't linear: with the usual perspective matrix,
            // clip z = 0.9 is only about 5.8 units from the camera, so these boxes crowd near it.
            clipToWorld.PerspectiveMultiplyPoint3(Vector3f(clip(engine), clip(engine), clip(engine)), inside);
            visible.push_back(AABB(inside, extent));
        }
    }
    // 0 selects the scattered boxes, anything else the visible ones, matching the benchmark
    // argument.
    const std::vector<AABB>& Boxes(int which) const { return which == 0 ? scattered : visible; }
};

CullSet& Culling()
{
    static CullSet set;
    return set;
}
}

static void BM_CullBoxes_Scalar(benchmark::State& state)
{
    CullSet& s = Culling();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : s.Boxes((int)state.range(0)))
            visible += IntersectAABBPlaneBounds(box, s.planes, 6);
        // Using the count keeps the tests from being optimized away, as nothing else reads it.
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_Scalar)->ArgName("visible")->Arg(0)->Arg(1);

// Runs over the same boxes and planes as the scalar row, so the times compare directly for each
// argument.
static void BM_CullBoxes_Packed4(benchmark::State& state)
{
    CullSet& s = Culling();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : s.Boxes((int)state.range(0)))
            visible += IntersectAABBPlaneBoundsOptimized(box, s.packed, s.packedCount);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_Packed4)->ArgName("visible")->Arg(0)->Arg(1);
