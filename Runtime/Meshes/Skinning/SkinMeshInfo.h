// One skinning of one mesh, as a self-contained work item: the source and
// destination streams with their layout, the bone matrices and influences, the
// blend-shape weights, the fence to wait for before the matrices may be read,
// and the mesh payload it keeps alive while a job runs.
//
// One allocation holds the item, then its matrices, then its weights
// (kMemTempJobAlloc, 64-byte aligned), so a job frees it in one call. The kernels
// that consume it come with the skinning kernels; blend shapes read it here.
#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"

struct BlendShapeData;
class SharedMeshData;
class VertexBuffer;

struct SkinMeshInfo
{
    // Filled by the device when the item runs as a geometry job: its first word
    // is the mapped output of the target buffer (null otherwise).
    GeometryJobData geometryJob;
    int32_t bonesPerVertex;            // 1, 2 or 4: the layout of influences
    const void* influences;            // Mesh::GetSkinInfluence(bonesPerVertex)
    int32_t boneCount;                 // 0: no skinning
    const uint8_t* inVertices;         // skinned source stream; position at offset 0
    uint8_t* outVertices;
    int32_t inStride;
    int32_t outStride;
    int32_t normalOffset;              // of the 3-float normal inside a vertex
    int32_t tangentOffset;             // of the 4-float tangent inside a vertex
    bool skinNormals;
    bool skinTangents;
    int32_t vertexCount;
    Matrix4x4f* poseMatrices;          // boneCount matrices, behind the item
    float* blendShapeWeights;          // blendShapeCount weights, behind the matrices
    int32_t blendShapeCount;           // leading channels to apply; 0: none
    const BlendShapeData* blendShapeData;
    JobFence fence;                    // must finish before poseMatrices are read
    bool gpuSkinning;
    VertexBuffer* gpuSourceBuffer;
    SharedMeshData* sharedMeshData;    // one reference, released with the item

    // A zeroed item with room for the matrices and weights. With neither bones
    // nor blend shapes it still has room for one matrix (the item then scales
    // the source by it).
    static SkinMeshInfo* Allocate(int boneCount, int blendShapeCount);
    // Waits for the fence, drops the payload reference and frees the block.
    static void Deallocate(SkinMeshInfo* item);
};
