// The compressed stored form of a mesh's vertices, indices and skin: bit-packed
// arrays quantised with the bit budget of the mesh's compression level.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Geometry/BoneInfluence.h"
#include "Runtime/Meshes/Compression/PackedBitVector.h"

class Mesh;
class VertexData;

// Bits per value of one compression level: positions, normals and tangents,
// UVs (before the range adjustment), colours.
struct CompressedMeshQuality
{
    int m_VertexBits;
    int m_NormalBits;
    int m_UVBits;
    int m_ColorBits;
};

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    // Fills a freshly constructed record from the mesh's vertices, indices and
    // bone weights.
    void Compress(const Mesh& mesh, const CompressedMeshQuality& quality);
    // Rebuilds vertices (laid out by the streams layout), 16-bit index bytes and
    // bone weights. False, with "Corrupt compressed mesh" logged and nothing
    // changed, when the record's counts disagree or a vector cannot be decoded.
    bool Decompress(VertexData& vertices, dynamic_array<uint8_t>& indexBuffer, dynamic_array<BoneInfluence>& skin, bool skinnedLayout) const;
    // Whether the item counts of positions, normals, tangents and colours agree.
    bool Validate() const;
    static CompressedMeshQuality GetQuality(int compression);

    bool IsEmpty() const
    {
        return m_Vertices.m_NumItems == 0 && m_UV.m_NumItems == 0 && m_Normals.m_NumItems == 0 && m_Tangents.m_NumItems == 0 &&
               m_FloatColors.m_NumItems == 0 && m_Weights.m_NumItems == 0 && m_Triangles.m_NumItems == 0;
    }

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};
