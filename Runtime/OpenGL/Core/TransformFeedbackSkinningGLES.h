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

class DataBufferGLES;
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

// The pose in a uniform block of a pool buffer. A buffer the GPU may still be
// reading is traded for another one from the pool instead of being rewritten,
// so the CPU never waits for the GPU.
class UniformBufferTFMethod : public TFSkinMethodGLES
{
public:
    UniformBufferTFMethod() : TFSkinMethodGLES(1) {}
    ~UniformBufferTFMethod() override;
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(GLint bonesLocation) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int boneCount) const override { return Supports(boneCount); }
    static bool Supports(int boneCount);
    DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

// The pose in a float texture of 3 x capacity texels (one row a bone), three
// textures in rotation so that a pose update never rewrites the texture the
// last skinning pass read.
class TextureTFMethod : public TFSkinMethodGLES
{
public:
    static constexpr int kTextureCount = 3;
    TextureTFMethod();
    ~TextureTFMethod() override;
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(GLint bonesLocation) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int boneCount) const override { return Supports(boneCount); }
    static bool Supports(int boneCount);
    int GetCurrentIndex() const { return m_Current; }
    GLuint GetTexture(int index) const { return m_Textures[index]; }
    int GetHeight(int index) const { return m_Heights[index]; }

private:
    GLuint m_Textures[kTextureCount] = {};
    int m_Heights[kTextureCount] = {};
    int m_Current = 0;
    int m_Rows = 0;
    // The current texture was read by a skinning pass since its upload: the next pose goes into the next one.
    bool m_Rendered = false;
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
    // Deletes the cached programs and the shared fragment shader (device
    // destruction, and resource reload after the context lost its objects);
    // the next skinning builds them again.
    void CleanupTransformFeedbackShaders();
    size_t CachedProgramCount();
}
