// Small SSE helpers shared by the vectorised math.
#pragma once

#include <xmmintrin.h>

// |v| per lane: clears the sign bits.
inline __m128 AbsPs(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
