// Skinning on the GPU for the GL core / ES device: a vertex-only pass with
// rasterisation off whose transform feedback writes the skinned positions,
// normals and tangents into the destination vertex buffer. The bone matrices
// go up as their first three rows; the generated programs are cached per
// channel mask, bones per vertex, upload method and bone capacity, and the
// skinning operations of a batch are queued and drawn grouped by program.
//
// Render thread only (the thread that owns the GL context); the program cache
// and the queue are process-wide. GL-internal header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GPUSkinPoseBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class Matrix4x4f;
class VertexBuffer;

// How a pose reaches the shader: kind 0 plain uniforms, 1 a uniform buffer, 2 a texture.
class TFSkinMethodGLES
{
public:
    explicit TFSkinMethodGLES(int kind) : m_Kind(kind) {}
    virtual ~TFSkinMethodGLES() = default;
    int GetKind() const { return m_Kind; }
    virtual float* MapBoneBuffer(int floatCount) = 0;
    virtual void UnmapBoneBuffer() = 0;
    virtual void BindForRendering(GLint bonesLocation) = 0;
    virtual void DoneRendering() = 0;
    virtual bool IsBoneCountSupported(int boneCount) const = 0;

private:
    int m_Kind;
};

class UniformTFMethod : public TFSkinMethodGLES
{
public:
    UniformTFMethod() : TFSkinMethodGLES(0) {}
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override {}
    void BindForRendering(GLint bonesLocation) override;
    void DoneRendering() override {}
    bool IsBoneCountSupported(int boneCount) const override;
    static bool Supports(int boneCount);

private:
    std::vector<float> m_Floats;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    int GetBoneCount() const override { return m_Capacity; }
    void Update(const Matrix4x4f* boneMatrices, int boneCount);
    TFSkinMethodGLES* GetMethod() const { return m_Method; }

private:
    int m_Capacity = 0;
    TFSkinMethodGLES* m_Method = nullptr;
};

namespace TransformFeedbackSkinning
{
    // The generated vertex program text (B = bone capacity).
    std::string GenerateVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCapacity);
    uint64_t ProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCapacity);
    // Queues one skinning; the flush runs every queued one.
    void SkinMesh(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount,
                  int bonesPerVertex, uint32_t channelMask, bool flush);
    // Deletes the cached programs and the shared fragment shader.
    void CleanupTransformFeedbackShaders();
    size_t CachedProgramCount();
}
