// The transform arithmetic every skeleton, hand and human operation shares:
// four-float vector helpers, rotating a vector by a quaternion, the
// parent-times-child product and its inverse, and the bone axes record that
// turns a rotation into three degrees of freedom.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/AnimationRuntime/Math/Xform.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"

namespace math
{
inline float4 operator+(const float4& a, const float4& b)
{
    return float4Make(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 operator-(const float4& a, const float4& b)
{
    return float4Make(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 operator*(const float4& a, const float4& b)
{
    return float4Make(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline float4 operator*(const float4& a, float s)
{
    return float4Make(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline float dot4(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float dot3(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float4 cross3(const float4& a, const float4& b)
{
    return float4Make(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// Lengths over all four components: positions keep w at 0.
inline float length4(const float4& a)
{
    return std::sqrt(dot4(a, a));
}
// A zero vector stays zero rather than turning into NaN; callers that need a
// direction pick their own fallback.
inline float4 normalize3(const float4& a)
{
    const float n = dot3(a, a);
    if (!(n > 0.0f))
        return float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    const float r = 1.0f / std::sqrt(n);
    return float4Make(a.x * r, a.y * r, a.z * r, 0.0f);
}

inline float4 quatMul(const float4& a, const float4& b)
{
    return kinetra::valuemath::QuatMul(a, b);
}
inline float4 quatConj(const float4& q)
{
    return kinetra::valuemath::QuatConj(q);
}
inline float4 quatNormalize(const float4& q)
{
    return kinetra::valuemath::QuatNormalize(q);
}
inline float4 quatIdentity()
{
    return float4Make(0.0f, 0.0f, 0.0f, 1.0f);
}

// v + 2w(u × v) + 2u × (u × v), u the vector part of q; v's w is kept.
inline float4 quatMulVec(const float4& q, const float4& v)
{
    const float4 u = float4Make(q.x, q.y, q.z, 0.0f);
    const float4 uv = cross3(u, v);
    const float4 uuv = cross3(u, uv);
    return float4Make(v.x + 2.0f * (q.w * uv.x + uuv.x), v.y + 2.0f * (q.w * uv.y + uuv.y),
                      v.z + 2.0f * (q.w * uv.z + uuv.z), v.w);
}

#if defined(__SSE2__)
// The same products lane by lane in one vector: every lane does the scalar
// form's operations in the scalar form's order, so the results are the same
// bits (the build contracts no multiply-adds).
namespace simd
{
inline __m128 Load(const float4& v)
{
    return _mm_load_ps(&v.x);
}
inline float4 Store(__m128 v)
{
    float4 r;
    _mm_store_ps(&r.x, v);
    return r;
}
template<int X, int Y, int Z, int W>
inline __m128 Swizzle(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X));
}
inline __m128 MaskXYZ()
{
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}
inline __m128 SignW()
{
    return _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, 0, 0));
}
inline __m128 SignXYZ()
{
    return _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), int(0x80000000u), int(0x80000000u)));
}
// a × b in x, y, z and 0 in w, as cross3.
inline __m128 Cross(__m128 a, __m128 b)
{
    const __m128 l = _mm_mul_ps(Swizzle<1, 2, 0, 3>(a), Swizzle<2, 0, 1, 3>(b));
    const __m128 r = _mm_mul_ps(Swizzle<2, 0, 1, 3>(a), Swizzle<1, 2, 0, 3>(b));
    return _mm_and_ps(_mm_sub_ps(l, r), MaskXYZ());
}
inline __m128 QuatMulVec(__m128 q, __m128 v)
{
    const __m128 u = _mm_and_ps(q, MaskXYZ());
    const __m128 uv = Cross(u, v);
    const __m128 uuv = Cross(u, uv);
    const __m128 w = Swizzle<3, 3, 3, 3>(q);
    const __m128 t = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_add_ps(_mm_mul_ps(w, uv), uuv));
    return _mm_or_ps(_mm_and_ps(_mm_add_ps(v, t), MaskXYZ()), _mm_andnot_ps(MaskXYZ(), v));
}
// The Hamilton product with the scalar form's sums: x, y and z add their
// second and third products, w subtracts them.
inline __m128 QuatMul(__m128 a, __m128 b)
{
    const __m128 p0 = _mm_mul_ps(Swizzle<3, 3, 3, 3>(a), b);
    const __m128 p1 = _mm_xor_ps(_mm_mul_ps(Swizzle<0, 1, 2, 0>(a), Swizzle<3, 3, 3, 0>(b)), SignW());
    const __m128 p2 = _mm_xor_ps(_mm_mul_ps(Swizzle<1, 2, 0, 1>(a), Swizzle<2, 0, 1, 1>(b)), SignW());
    const __m128 p3 = _mm_mul_ps(Swizzle<2, 0, 1, 2>(a), Swizzle<1, 2, 0, 2>(b));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(p0, p1), p2), p3);
}
// The squared length summed in the scalar form's order, then its scaling.
inline __m128 QuatNormalize(__m128 q)
{
    const __m128 sq = _mm_mul_ps(q, q);
    float n = _mm_cvtss_f32(sq);
    n += _mm_cvtss_f32(Swizzle<1, 1, 1, 1>(sq));
    n += _mm_cvtss_f32(Swizzle<2, 2, 2, 2>(sq));
    n += _mm_cvtss_f32(Swizzle<3, 3, 3, 3>(sq));
    if (!(n > 0.0f) || !std::isfinite(n))
        return _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
    return _mm_mul_ps(q, _mm_set1_ps(kinetra::valuemath::QuatNormalizeScale(n)));
}
}  // namespace simd
#endif

// The frame's axes: q applied to the unit X, Y and Z directions.
inline float4 quatXcos(const float4& q)
{
    return float4Make(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y), 0.0f);
}
inline float4 quatZcos(const float4& q)
{
    return float4Make(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f);
}
// The rotation taking direction u onto direction v; opposite directions have
// no unique arc and give the identity.
inline float4 quatArcRotate(const float4& u, const float4& v)
{
    const float4 c = cross3(u, v);
    return quatNormalize(float4Make(c.x, c.y, c.z, std::sqrt(dot3(u, u) * dot3(v, v)) + dot3(u, v)));
}
// Shortest-path blend from q0 (t = 0) to q1 (t = 1).
inline float4 quatLerp(const float4& q0, const float4& q1, float t)
{
    const float4 q1s = dot4(q0, q1) < 0.0f ? q1 * -1.0f : q1;
    return quatNormalize(q0 + (q1s - q0) * t);
}

// Parent × child: the child's transform taken out of the parent's space.
inline xform xformMul(const xform& p, const xform& c)
{
    xform r;
    r.t = p.t + quatMulVec(p.q, p.s * c.t);
    r.q = quatNormalize(kinetra::valuemath::QuatMul(p.q, c.q));
    r.s = p.s * c.s;
    return r;
}

// A parent axis of scale 0 has no inverse: the child's offset along it is
// taken as 0 and its scale stays the global one, so the pose stays finite.
inline float safeDivide(float a, float b, float whenZero)
{
    return b != 0.0f ? a / b : whenZero;
}

// The child in the parent's space, from the child's and the parent's global
// transforms.
inline xform xformInvMul(const xform& p, const xform& g)
{
    xform r;
    const float4 inv = float4Make(safeDivide(1.0f, p.s.x, 0.0f), safeDivide(1.0f, p.s.y, 0.0f), safeDivide(1.0f, p.s.z, 0.0f),
                                  safeDivide(1.0f, p.s.w, 0.0f));
    r.t = quatMulVec(quatConj(p.q), g.t - p.t) * inv;
    r.q = quatNormalize(kinetra::valuemath::QuatMul(quatConj(p.q), g.q));
    r.s = float4Make(p.s.x != 0.0f ? g.s.x * inv.x : g.s.x, p.s.y != 0.0f ? g.s.y * inv.y : g.s.y,
                     p.s.z != 0.0f ? g.s.z * inv.z : g.s.z, p.s.w != 0.0f ? g.s.w * inv.w : g.s.w);
    return r;
}

// The same two products for transforms read from memory, as the pose
// conversions read them, four lanes at a time where the machine has SSE2.
// Same bits as the scalar forms; a transform just assembled from scalars
// would pay a store-forwarding stall on its vector load, so scattered
// products keep the scalar forms.
#if defined(__SSE2__)
inline xform xformMulPacked(const xform& p, const xform& c)
{
    using namespace simd;
    const __m128 pq = Load(p.q), ps = Load(p.s);
    xform r;
    r.t = Store(_mm_add_ps(Load(p.t), QuatMulVec(pq, _mm_mul_ps(ps, Load(c.t)))));
    r.q = Store(QuatNormalize(QuatMul(pq, Load(c.q))));
    r.s = Store(_mm_mul_ps(ps, Load(c.s)));
    return r;
}
inline xform xformInvMulPacked(const xform& p, const xform& g)
{
    using namespace simd;
    const __m128 ps = Load(p.s), gs = Load(g.s);
    const __m128 scaled = _mm_cmpneq_ps(ps, _mm_setzero_ps());
    const __m128 inv = _mm_and_ps(scaled, _mm_div_ps(_mm_set1_ps(1.0f), ps));
    const __m128 conj = _mm_xor_ps(Load(p.q), SignXYZ());
    xform r;
    r.t = Store(_mm_mul_ps(QuatMulVec(conj, _mm_sub_ps(Load(g.t), Load(p.t))), inv));
    r.q = Store(QuatNormalize(QuatMul(conj, Load(g.q))));
    r.s = Store(_mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(gs, inv)), _mm_andnot_ps(scaled, gs)));
    return r;
}
#else
inline xform xformMulPacked(const xform& p, const xform& c)
{
    return xformMul(p, c);
}
inline xform xformInvMulPacked(const xform& p, const xform& g)
{
    return xformInvMul(p, g);
}
#endif

struct alignas(16) Limit
{
    float4 m_Min = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
    float4 m_Max = float4Make(-1.0f, -1.0f, -1.0f, -1.0f);

    static const char* GetTypeString() { return "Limit"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

// A bone's reference frame and limits. m_PreQ is the frame in the parent's
// space, m_PostQ the same frame in the bone's own space; only the sign bits
// of m_Sgn's x, y and z are read. m_Type selects the decomposition: 1 twist
// then swing, 2 swing then twist, 3 Euler angles, anything else the plain
// half-angle tangents.
struct alignas(16) Axes
{
    float4 m_PreQ = float4Make(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_PostQ = float4Make(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_Sgn = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    // The stored fields are the record's bytes before its padding, in memory
    // order: a skeleton's axes (one per bone) read in one copy, where field
    // by field they made most of an avatar's load.
    static constexpr size_t kStoredBytes = 88;

    static const char* GetTypeString() { return "Axes"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};
static_assert(sizeof(Axes) == 96 && alignof(Axes) == 16, "an axes record is rounded up to whole 16-byte vectors");
static_assert(offsetof(Axes, m_PostQ) == 16 && offsetof(Axes, m_Sgn) == 32 && offsetof(Axes, m_Limit) == 48 &&
                  offsetof(Axes, m_Length) == 80 && offsetof(Axes, m_Type) + sizeof(uint32_t) == Axes::kStoredBytes,
              "the stored fields of an axes record lie in memory in their stored order, without gaps");
}  // namespace math
