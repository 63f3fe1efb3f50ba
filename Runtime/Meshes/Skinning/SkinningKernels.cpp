/*
 * Blends each vertex's bone matrices and carries its position, normal and tangent through the
 * blend, once with SSE2 and once with plain floats. SkinMeshMathLib and SkinMesh both pass the
 * item through CanSkin, then ChooseKernel picks one template instance by bone count and channels,
 * so the vertex loops hold no such tests. The loops share no state beyond the item they are
 * handed. A change to the order of operations in one set has to be made in the other too, or their
 * results stop matching.
 */
#include "Runtime/Meshes/Skinning/SkinningKernels.h"

#include <emmintrin.h>

#include <cstring>

#include "Runtime/Meshes/Mesh/MeshSkinningData.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

namespace
{
    // A 16-byte load of a channel that ends its vertex reads 4 bytes past it:
    // the scratch of the last vertex has room for that beyond the widest vertex.
    constexpr int kScratchBytes = kMaxSkinnedVertexStride + 16;

    // ---- Blending ----
    // Every kernel forms M = ((w0 P0 + w1 P1) + w2 P2) + w3 P3 element by element
    // and then M x v as ((c0 x + c1 y) + c2 z) (+ c3 for points): the vector and
    // scalar sets take the same steps in the same order.

    struct Influence1
    {
        static const Matrix4x4f& Only(const Matrix4x4f* poses, const void* influences, int v)
        {
            return poses[static_cast<const int32_t*>(influences)[v]];
        }
    };

    template<int Bones>
    struct InfluenceOf;
    template<>
    struct InfluenceOf<2>
    {
        typedef BoneInfluence2 Type;
    };
    template<>
    struct InfluenceOf<4>
    {
        typedef BoneInfluence Type;
    };

    // ---- Vector set ----

    struct Columns
    {
        __m128 c0, c1, c2, c3;
    };

    inline Columns LoadColumns(const Matrix4x4f& m)
    {
        const float* p = m.GetPtr();
        return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
    }

    template<int Bones>
    inline Columns BlendColumns(const Matrix4x4f* poses, const void* influences, int v)
    {
        // This must be if constexpr, not a plain if: InfluenceOf<1> is declared but not defined,
        // so the weighted branch must not be instantiated for one bone. That case has bare indices
        // and no weights.
        if constexpr (Bones == 1)
            return LoadColumns(Influence1::Only(poses, influences, v));
        else
        {
            typedef typename InfluenceOf<Bones>::Type Influence;
            const Influence& in = static_cast<const Influence*>(influences)[v];
            const float* p = poses[in.boneIndex[0]].GetPtr();
            __m128 w = _mm_set1_ps(in.weight[0]);
            Columns r = {_mm_mul_ps(w, _mm_loadu_ps(p)), _mm_mul_ps(w, _mm_loadu_ps(p + 4)), _mm_mul_ps(w, _mm_loadu_ps(p + 8)),
                         _mm_mul_ps(w, _mm_loadu_ps(p + 12))};
            // The first bone starts the sum, not a zero, as in BlendScalar. Weights 0.75 and 0.25
            // with x translations 4 and 8 give c3.x = 3 + 2 = 5.
            for (int k = 1; k < Bones; ++k)
            {
                p = poses[in.boneIndex[k]].GetPtr();
                w = _mm_set1_ps(in.weight[k]);
                r.c0 = _mm_add_ps(r.c0, _mm_mul_ps(w, _mm_loadu_ps(p)));
                r.c1 = _mm_add_ps(r.c1, _mm_mul_ps(w, _mm_loadu_ps(p + 4)));
                r.c2 = _mm_add_ps(r.c2, _mm_mul_ps(w, _mm_loadu_ps(p + 8)));
                r.c3 = _mm_add_ps(r.c3, _mm_mul_ps(w, _mm_loadu_ps(p + 12)));
            }
            return r;
        }
    }

    inline __m128 Splat(__m128 v, int lane)
    {
        switch (lane)
        {
        case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        }
    }

    // The fourth lane of v is not read, and that of the result is discarded later by KeepSourceW.
    // No translation enters and nothing is normalised: a blend that scales by 2 turns the normal
    // (0, 0, 1) into (0, 0, 2).
    inline __m128 MultiplyVector(const Columns& m, __m128 v)
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, Splat(v, 0)), _mm_mul_ps(m.c1, Splat(v, 1))), _mm_mul_ps(m.c2, Splat(v, 2)));
    }

    // xyz of the result, w of the source: the bytes that follow the channel.
    inline __m128 KeepSourceW(__m128 result, __m128 source)
    {
        // _mm_set_epi32 takes the highest lane first, so the 0 is lane 3 and the mask covers x, y
        // and z. The merge is bitwise because the fourth lane may hold any bytes, not necessarily
        // a proper float, and they must come through unchanged.
        const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        return _mm_or_ps(_mm_and_ps(xyz, result), _mm_andnot_ps(xyz, source));
    }

    template<int Bones, bool Normals, bool Tangents>
    inline void SkinVertexVector(const uint8_t* in, uint8_t* out, int normalOffset, int tangentOffset, const Columns& m)
    {
        const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(in));
        const __m128 position = _mm_add_ps(MultiplyVector(m, p), m.c3);
        // The fourth lane written is the one just loaded, so if in and out are the same vertex,
        // the bytes after the position stay as they were and the normal loaded next is still the
        // source's.
        _mm_storeu_ps(reinterpret_cast<float*>(out), KeepSourceW(position, p));
        if (Normals)
        {
            const __m128 n = _mm_loadu_ps(reinterpret_cast<const float*>(in + normalOffset));
            _mm_storeu_ps(reinterpret_cast<float*>(out + normalOffset), KeepSourceW(MultiplyVector(m, n), n));
        }
        // A tangent fills its 16-byte store exactly, so nothing spills. Coming last, it replaces
        // the unskinned x that the store of a normal at 12 leaves in a tangent at 24.
        if (Tangents)
        {
            const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(in + tangentOffset));
            _mm_storeu_ps(reinterpret_cast<float*>(out + tangentOffset), KeepSourceW(MultiplyVector(m, t), t));
        }
    }

    // Vertices 0 to count - 2 in place in both buffers; the last one from a copy
    // of its source bytes into a copy of its destination bytes, so that its
    // 16-byte loads and stores stay on the stack.
    template<int Bones, bool Normals, bool Tangents>
    void SkinVerticesGenericMathLib(const uint8_t* in, int count, int normalOffset, int tangentOffset, int inStride, uint8_t* out, int outStride,
                                    const Matrix4x4f* poses, const void* influences)
    {
        if (count <= 0)
            return;
        // Vertices must go upwards: with a stride of 24 and the normal at 12, the normal's store
        // covers bytes 12 to 27 and so puts four bytes into the next vertex, which that vertex's
        // own position store then overwrites.
        for (int v = 0; v < count - 1; ++v)
            SkinVertexVector<Bones, Normals, Tangents>(in + size_t(v) * inStride, out + size_t(v) * outStride, normalOffset, tangentOffset,
                                                       BlendColumns<Bones>(poses, influences, v));
        // At the widest stride of 48, a normal at 36 is loaded and stored up to byte 52, inside
        // the 64 here. The zeros give the source bytes beyond the stride a defined value.
        alignas(16) uint8_t source[kScratchBytes] = {};
        alignas(16) uint8_t result[kScratchBytes] = {};
        const int last = count - 1;
        memcpy(source, in + size_t(last) * inStride, size_t(inStride));
        // Bytes the kernel does not write keep what the destination held.
        memcpy(result, out + size_t(last) * outStride, size_t(outStride));
        SkinVertexVector<Bones, Normals, Tangents>(source, result, normalOffset, tangentOffset, BlendColumns<Bones>(poses, influences, last));
        // Copying back only outStride bytes drops whatever a store put past the vertex.
        memcpy(out + size_t(last) * outStride, result, size_t(outStride));
    }

    template<int Bones, bool Normals, bool Tangents>
    void SkinGenericMathLib(const SkinMeshInfo& item)
    {
        SkinVerticesGenericMathLib<Bones, Normals, Tangents>(item.inVertices, item.vertexCount, item.normalOffset, item.tangentOffset, item.inStride,
                                                             item.outVertices, item.outStride, item.poseMatrices, item.influences);
    }

    // ---- Scalar set ----

    struct Blend
    {
        // Column by column: the element is row + 4 * column, so 12 to 14 are the translation.
        float m[16];
    };

    template<int Bones>
    inline Blend BlendScalar(const Matrix4x4f* poses, const void* influences, int v)
    {
        Blend r;
        if constexpr (Bones == 1)
            memcpy(r.m, Influence1::Only(poses, influences, v).GetPtr(), sizeof(r.m));
        else
        {
            typedef typename InfluenceOf<Bones>::Type Influence;
            const Influence& in = static_cast<const Influence*>(influences)[v];
            const float* p = poses[in.boneIndex[0]].GetPtr();
            for (int i = 0; i < 16; ++i)
                r.m[i] = in.weight[0] * p[i];
            for (int k = 1; k < Bones; ++k)
            {
                p = poses[in.boneIndex[k]].GetPtr();
                for (int i = 0; i < 16; ++i)
                    r.m[i] = r.m[i] + in.weight[k] * p[i];
            }
        }
        return r;
    }

    // out must not be v, since row 1 still needs v[0] after row 0 is written. The parentheses fix
    // the same order of additions as in MultiplyVector.
    inline void MultiplyScalar(const Blend& b, const float* v, float* out)
    {
        for (int row = 0; row < 3; ++row)
            out[row] = (b.m[row] * v[0] + b.m[4 + row] * v[1]) + b.m[8 + row] * v[2];
    }

    template<int Bones, bool Normals, bool Tangents>
    void SkinGeneric(const SkinMeshInfo& item)
    {
        for (int v = 0; v < item.vertexCount; ++v)
        {
            const uint8_t* in = item.inVertices + size_t(v) * item.inStride;
            uint8_t* out = item.outVertices + size_t(v) * item.outStride;
            const Blend b = BlendScalar<Bones>(item.poseMatrices, item.influences, v);
            float source[4], result[4];
            memcpy(source, in, 12);
            MultiplyScalar(b, source, result);
            for (int row = 0; row < 3; ++row)
                result[row] = result[row] + b.m[12 + row];
            memcpy(out, result, 12);
            if (Normals)
            {
                memcpy(source, in + item.normalOffset, 12);
                MultiplyScalar(b, source, result);
                memcpy(out + item.normalOffset, result, 12);
            }
            if (Tangents)
            {
                memcpy(source, in + item.tangentOffset, 16);
                MultiplyScalar(b, source, result);
                result[3] = source[3];
                memcpy(out + item.tangentOffset, result, 16);
            }
        }
    }

    typedef void (*SkinKernel)(const SkinMeshInfo& item);

    // The kernel of a set for (bones per vertex, normals, tangents); null for a
    // bone count other than 1, 2 or 4. Tangents go only with normals.
    template<template<int, bool, bool> class Set>
    SkinKernel ChooseKernel(const SkinMeshInfo& item)
    {
        const int column = item.bonesPerVertex == 1 ? 0 : item.bonesPerVertex == 2 ? 1 : item.bonesPerVertex == 4 ? 2 : -1;
        if (column < 0)
            return nullptr;
        static const SkinKernel kKernels[3][3] = {
            {Set<1, false, false>::Run, Set<2, false, false>::Run, Set<4, false, false>::Run},
            {Set<1, true, false>::Run, Set<2, true, false>::Run, Set<4, true, false>::Run},
            {Set<1, true, true>::Run, Set<2, true, true>::Run, Set<4, true, true>::Run},
        };
        // Rows go by channels and columns by bone count: 4 bones with normals but no tangents is
        // row 1, column 2.
        const int row = !item.skinNormals ? 0 : item.skinTangents ? 2 : 1;
        return kKernels[row][column];
    }

    // A function template cannot be a template argument, so this struct wraps one for ChooseKernel
    // and gives it the signature of SkinKernel.
    template<int Bones, bool Normals, bool Tangents>
    struct VectorSet
    {
        static void Run(const SkinMeshInfo& item) { SkinGenericMathLib<Bones, Normals, Tangents>(item); }
    };

    template<int Bones, bool Normals, bool Tangents>
    struct ScalarSet
    {
        static void Run(const SkinMeshInfo& item) { SkinGeneric<Bones, Normals, Tangents>(item); }
    };

    // An item that fails is skipped silently by both entry points, and its destination stays as it
    // was. Offsets of channels that will not be skinned are passed as -1, since the kernels do not
    // use them.
    bool CanSkin(const SkinMeshInfo& item)
    {
        if (item.vertexCount <= 0 || item.inVertices == nullptr || item.outVertices == nullptr || item.poseMatrices == nullptr ||
            item.influences == nullptr)
            return false;
        // Items are checked when they are made; this keeps an unchecked one from
        // writing past the stack scratch.
        return CheckSkinnedStreamLayout(item.inStride, item.skinNormals ? item.normalOffset : -1,
                                        item.skinNormals && item.skinTangents ? item.tangentOffset : -1) == nullptr &&
               item.outStride == item.inStride;
    }
}

const char* CheckSkinnedStreamLayout(int stride, int normalOffset, int tangentOffset)
{
    if (stride < 12 || stride > kMaxSkinnedVertexStride)
        return "the skinned stream's stride is not between 12 and 48 bytes";
    if (normalOffset >= 0 && (normalOffset < 12 || normalOffset + 12 > stride))
        return "the normal does not lie inside the skinned vertex after the position";
    // Ending exactly at the stride is allowed: with a stride of 40 a tangent at 24 ends at 40 and
    // fits, while one at 28 would end at 44 and is refused.
    if (tangentOffset >= 0 && (tangentOffset < 12 || tangentOffset + 16 > stride))
        return "the tangent does not lie inside the skinned vertex after the position";
    return nullptr;
}

void SkinMeshMathLib(const SkinMeshInfo& item)
{
    if (!CanSkin(item))
        return;
    if (SkinKernel kernel = ChooseKernel<VectorSet>(item))
        kernel(item);
}

void SkinMesh(const SkinMeshInfo& item)
{
    if (!CanSkin(item))
        return;
    if (SkinKernel kernel = ChooseKernel<ScalarSet>(item))
        kernel(item);
}
