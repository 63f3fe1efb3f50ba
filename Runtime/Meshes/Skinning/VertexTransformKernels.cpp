/*
 * Writes transformed vertices one after another through a moving output pointer, so the
 * destination's layout is simply the order and size of the stores made for a vertex. The strided
 * form picks one of eight loop instances from the offsets and flags, once per call; the
 * separate-pointer form tests the optional channels' pointers at each vertex. Both use the same
 * load and store helpers and keep no state between calls. The caller must provide room for all
 * channels written, as no destination size is passed.
 */
#include "Runtime/Meshes/Skinning/VertexTransformKernels.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
    template<class T>
    T TransformLoad(const void* bytes)
    {
        T value;
        memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // out is the caller's own cursor and moves by the size of T, so the argument's type sets the
    // layout: 0.0f writes 4 bytes, 0.0 would write 8.
    template<class T>
    void TransformStore(uint8_t*& out, const T& value)
    {
        memcpy(out, &value, sizeof(T));
        out += sizeof(T);
    }

    void TransformStoreTangent(uint8_t*& out, const Vector3f& xyz, float w)
    {
        const float tangent[4] = {xyz.x, xyz.y, xyz.z, w};
        memcpy(out, tangent, sizeof(tangent));
        out += sizeof(tangent);
    }

    // The eight loops of the strided transform: (has normal, has tangent,
    // writes defaults), so that no per-vertex test is left but the data's own.
    template<bool kNormal, bool kTangent, bool kDefaults>
    void TransformVerticesInnerLoop(uint8_t* out, const Matrix4x4f& matrix, const Matrix3x3f& normalMatrix, uint32_t count, const uint8_t* source,
                                    int normalOffset, int tangentOffset, uint32_t stride, const uint8_t* extra, uint32_t extraStride, uint32_t extraWords,
                                    uint32_t flags)
    {
        const Matrix3x3f tangentMatrix(matrix);
        for (uint32_t v = 0; v < count; ++v, source += stride)
        {
            TransformStore(out, matrix.MultiplyPoint3(TransformLoad<Vector3f>(source)));
            if (kNormal)
                TransformStore(out, normalMatrix.MultiplyVector3(TransformLoad<Vector3f>(source + normalOffset)));
            else if (kDefaults && (flags & kMeshTransformDefaultNormal))
                TransformStore(out, Vector3f(0.0f, 0.0f, 1.0f));
            if (kDefaults && (flags & kMeshTransformDefaultColor))
                TransformStore(out, uint32_t(0xFFFFFFFFu));
            if (kDefaults && (flags & kMeshTransformDefaultTexCoord))
            {
                TransformStore(out, 0.0f);
                TransformStore(out, 0.0f);
            }
            // extra has its own stride and moves only here. A normal, default colour and texture
            // coordinate, one extra word and a tangent make a vertex of 12 + 12 + 4 + 8 + 4 + 16 =
            // 56 bytes.
            if (extraWords != 0)
            {
                memcpy(out, extra, size_t(extraWords) * 4);
                out += size_t(extraWords) * 4;
                extra += extraStride;
            }
            if (kTangent)
            {
                const Vector4f t = TransformLoad<Vector4f>(source + tangentOffset);
                TransformStoreTangent(out, tangentMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)), t.w);
            }
            else if (kDefaults && (flags & kMeshTransformDefaultTangent))
                TransformStoreTangent(out, Vector3f(1.0f, 0.0f, 0.0f), 1.0f);
        }
    }

    typedef void (*InnerLoop)(uint8_t*, const Matrix4x4f&, const Matrix3x3f&, uint32_t, const uint8_t*, int, int, uint32_t, const uint8_t*, uint32_t,
                              uint32_t, uint32_t);
}

void TransformVerticesStridedREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, int normalOffset,
                                 int tangentOffset, uint32_t sourceStride, const uint8_t* extraSource, uint32_t extraStride, uint32_t extraSize,
                                 uint32_t flags)
{
    if (destination == nullptr || source == nullptr || vertexCount == 0)
        return;
    Matrix3x3f normalMatrix(matrix);
    // Under a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), still perpendicular to
    // the surface direction (1, -1, 0), which becomes (2, -1, 0). The plain matrix would give (2,
    // 1, 0), which is not.
    if (flags & kMeshTransformInverseTranspose)
        normalMatrix.InvertTranspose();
    static const InnerLoop kLoops[2][2][2] = {
        {{&TransformVerticesInnerLoop<false, false, false>, &TransformVerticesInnerLoop<false, false, true>},
         {&TransformVerticesInnerLoop<false, true, false>, &TransformVerticesInnerLoop<false, true, true>}},
        {{&TransformVerticesInnerLoop<true, false, false>, &TransformVerticesInnerLoop<true, false, true>},
         {&TransformVerticesInnerLoop<true, true, false>, &TransformVerticesInnerLoop<true, true, true>}},
    };
    // Whole words only: an extra size of 6 copies one, of 3 none.
    const uint32_t extraWords = extraSource != nullptr ? extraSize / 4 : 0;
    // The comparisons give 0 or 1 in the table's order: normal, tangent, defaults. The mask 15
    // leaves out the inverse-transpose bit, which is already spent on normalMatrix.
    kLoops[normalOffset >= 0][tangentOffset >= 0][(flags & 15) != 0](destination, matrix, normalMatrix, vertexCount, source, normalOffset, tangentOffset,
                                                                       sourceStride, extraSource, extraStride, extraWords, flags);
}

void TransformVerticesStridedSeparatePointersREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, StrideIterator<Vector3f> positions,
                                                 StrideIterator<Vector3f> normals, StrideIterator<uint32_t> colors, StrideIterator<float> texCoords0,
                                                 StrideIterator<float> texCoords1, StrideIterator<Vector4f> tangents)
{
    if (destination == nullptr || positions.pointer == nullptr)
        return;
    const Matrix3x3f upper(matrix);
    const float s = std::sqrt(matrix[0] * matrix[0] + matrix[1] * matrix[1] + matrix[2] * matrix[2]);
    // With a uniform scale of 2, k is 0.5, so the normal (0, 0, 1) goes to (0, 0, 2) and back to
    // (0, 0, 1). The threshold avoids dividing by zero when the first column has collapsed.
    const float k = s > 0.000001f ? 1.0f / s : 1.0f;
    // Strides are in bytes, so the address is formed on a byte pointer, not on the channel's own
    // type.
    auto at = [](const auto& channel, uint32_t v) { return reinterpret_cast<const uint8_t*>(channel.pointer) + size_t(v) * channel.stride; };
    uint8_t* out = destination;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        TransformStore(out, matrix.MultiplyPoint3(TransformLoad<Vector3f>(at(positions, v))));
        if (normals.pointer != nullptr)
            TransformStore(out, upper.MultiplyVector3(TransformLoad<Vector3f>(at(normals, v))) * k);
        // An absent channel takes no space: position and one texture coordinate make 20 bytes a
        // vertex, all six channels 60.
        if (colors.pointer != nullptr)
        {
            memcpy(out, at(colors, v), 4);
            out += 4;
        }
        // The iterator's type is a single float, but a coordinate is two, hence 8 bytes.
        if (texCoords0.pointer != nullptr)
        {
            memcpy(out, at(texCoords0, v), 8);
            out += 8;
        }
        if (texCoords1.pointer != nullptr)
        {
            memcpy(out, at(texCoords1, v), 8);
            out += 8;
        }
        if (tangents.pointer != nullptr)
        {
            const Vector4f t = TransformLoad<Vector4f>(at(tangents, v));
            TransformStoreTangent(out, upper.MultiplyVector3(Vector3f(t.x, t.y, t.z)) * k, t.w);
        }
    }
}
