// The recording device's call log and the operations that only log (or keep a
// little state that tests read back).
#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GPUSkinPoseBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
    // Stands in for a pose buffer on the recording device: no GPU storage, just the bone count and
    // matrices that UpdateSkinPoseBuffer last stored. The delete and update methods cast the base
    // pointer straight to this type, so they must be given only buffers that
    // CreateGPUSkinPoseBuffer made.
    class RecordingPoseBuffer : public GPUSkinPoseBuffer
    {
    public:
        int GetBoneCount() const override { return boneCount; }
        // Holds the count as the caller passed it, so it can differ from bones.size() when the
        // matrices were null.
        int boneCount = 0;
        std::vector<Matrix4x4f> bones;
    };
}

// Checks the calling thread first, then formats the printf-style arguments into one string
// appended to calls. Arguments are evaluated before this function can look at logCalls, which is
// why the text helpers such as Hash, MatrixText and Name test the option themselves.
void RecordingGfxDevice::Log(const char* format, ...)
{
    // Counts a call from a thread other than the owner, and also a call made while nobody owns the
    // device. It comes before the logCalls test so that ownership mistakes are counted even with
    // the log off.
    if (!pthread_equal(m_Owner.load(), pthread_self()) || !m_Owned.load())
        ++foreignThreadCalls;
    if (!m_Options.logCalls)
        return;
    va_list arguments;
    va_start(arguments, format);
    calls.push_back(VFormat(format, arguments));
    va_end(arguments);
}

// Turns a block of memory into a short fingerprint, so that a log line shows whether the contents
// changed without holding them. Equal bytes give equal text; the data itself cannot be recovered
// from it.
std::string RecordingGfxDevice::Hash(const void* data, size_t size) const
{
    // 64-bit FNV-1a of the bytes; nothing is computed while the log is off.
    if (!m_Options.logCalls)
        return std::string();
    // Null data gets its own word and is never read, whatever the size. A non-null pointer with
    // size 0 gives a '#' text instead, so the two cases stay distinct in the log.
    if (!data)
        return "null";
    uint64_t hash = 1469598103934665603ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    // Zero-padded to 16 hex digits, which gives each fingerprint the same width. The cast makes
    // the argument match %llx on platforms where uint64_t is a different type.
    return Format("#%016llx", static_cast<unsigned long long>(hash));
}

// Lists the 16 elements in storage order, separated by spaces; an identity matrix begins "1 0 0 0
// 0 1". %g keeps six significant digits, so matrices that differ by less than that read the same
// in the log.
std::string RecordingGfxDevice::MatrixText(const Matrix4x4f& matrix) const
{
    std::string text;
    // The option is part of the loop condition, so with the log off no element is formatted and
    // the text stays empty. The same pattern guards the other list-building loops below.
    for (int i = 0; m_Options.logCalls && i < 16; ++i)
        text += Format(i ? " %g" : "%g", matrix.m_Data[i]);
    return text;
}

const char* RecordingGfxDevice::Name(const void* object) const
{
    // Names only ever go into the log: with the log off, a benchmark on this
    // device must not pay a map look-up per call that no real device makes.
    if (!m_Options.logCalls)
        return "";
    return LookUpName(object);
}

// Gives "null" for a null pointer and "?" for an object that was never named or has been
// forgotten. The pointer returned for a known object belongs to the string in m_Names, so it must
// be used before that entry is renamed or erased.
const char* RecordingGfxDevice::LookUpName(const void* object) const
{
    if (!object)
        return "null";
    auto found = m_Names.find(object);
    return found != m_Names.end() ? found->second.c_str() : "?";
}

// Unlike Name, this answers with the log off too, and it returns its own copy, which outlives a
// later Forget.
std::string RecordingGfxDevice::NameOf(const void* object) const
{
    return LookUpName(object);
}

// Numbers objects per kind, starting from 1: the first two pose buffers become "pose1" and
// "pose2". Names thus depend on creation order rather than on addresses, which lets log text be
// compared between runs. A null object uses up no number, and naming the same address again
// replaces its old name.
void RecordingGfxDevice::Named(const void* object, const char* kind)
{
    if (object)
        m_Names[object] = Format("%s%d", kind, ++m_KindCounts[kind]);
}

// Call this before an object's memory is released. The allocator may hand the address out again,
// and a leftover entry would give the new object the old one's name.
void RecordingGfxDevice::Forget(const void* object)
{
    m_Names.erase(object);
}

// Returns copies of the matching entries in call order. The match is on plain text, not on whole
// call names: "SetTexture" also finds SetTextures, SetTextureParams and SetTextureName entries,
// while "SetTextureName " with the trailing space finds just the last kind. An empty prefix
// matches everything.
std::vector<std::string> RecordingGfxDevice::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

// ---- Ownership ----

void RecordingGfxDevice::AcquireThreadOwnership()
{
    ++acquireCount;
    // The owner is stored before the flag is raised, so this call does not announce ownership
    // while m_Owner still names the earlier thread.
    m_Owner.store(pthread_self());
    m_Owned.store(true);
}

void RecordingGfxDevice::ReleaseThreadOwnership()
{
    // Must run before the flag is cleared below, or a correct release would count as foreign.
    // Releasing twice in a row does count, since the second call finds the device unowned.
    if (!pthread_equal(m_Owner.load(), pthread_self()) || !m_Owned.load())
        ++foreignThreadCalls;
    ++releaseCount;
    // m_Owner keeps its old value, so it means something only while m_Owned is true; readers have
    // to test both.
    m_Owned.store(false);
}

// ---- States, matrices, viewport ----

void RecordingGfxDevice::InvalidateState()
{
    // The entry is written before the base class runs, here and in the other forwarding methods,
    // so anything the base call might log itself comes after the call that caused it.
    Log("InvalidateState");
    GfxThreadableDevice::InvalidateState();
}

void RecordingGfxDevice::SetMaxBufferedFrames(int frameCount)
{
    Log("SetMaxBufferedFrames %d", frameCount);
    GfxThreadableDevice::SetMaxBufferedFrames(frameCount);
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    Log("SetInvertProjectionMatrix %d", invert);
    GfxThreadableDevice::SetInvertProjectionMatrix(invert);
}

void RecordingGfxDevice::RenderTargetBarrier()
{
    Log("RenderTargetBarrier");
}

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    Log("SetBlendState %s", Name(state));
    // Keeps the pointer and not a copy of the state, so the state object has to outlive its use
    // here. The raster, depth and stencil setters do the same.
    m_BlendState = state;
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Log("SetRasterState %s", Name(state));
    m_RasterState = state;
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Log("SetDepthState %s", Name(state));
    m_DepthState = state;
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Log("SetStencilState %s %d", Name(state), stencilRef);
    // Only the state is remembered; the reference value appears in the log entry alone.
    m_StencilState = state;
}

void RecordingGfxDevice::SetSRGBWrite(bool enable)
{
    Log("SetSRGBWrite %d", enable);
    m_SRGBWrite = enable;
}

void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    Log("SetUserBackfaceMode %d", enable);
    m_UserBackfaceMode = enable;
}

void RecordingGfxDevice::SetForceCullMode(CullMode mode)
{
    Log("SetForceCullMode %d", mode);
    m_ForceCullMode = mode;
}

void RecordingGfxDevice::SetWireframe(bool wire)
{
    Log("SetWireframe %d", wire);
    m_Wireframe = wire;
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Log("SetWorldMatrix %s", MatrixText(matrix).c_str());
    // The matrix is copied even with the log off, so state read back later does not depend on the
    // logging option.
    m_World = matrix;
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    Log("SetViewMatrix %s", MatrixText(matrix).c_str());
    m_View = matrix;
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Log("SetProjectionMatrix %s", MatrixText(matrix).c_str());
    m_Projection = matrix;
}

void RecordingGfxDevice::SetLODFade(float value)
{
    Log("SetLODFade %g", value);
    GfxThreadableDevice::SetLODFade(value);
}

void RecordingGfxDevice::SetBackfaceMode(bool backface)
{
    Log("SetBackfaceMode %d", backface);
    // Collects the whole sequence of values rather than the latest one, and does so with the log
    // off as well.
    backfaceModes.push_back(backface);
}

void RecordingGfxDevice::SetViewport(const RectInt& rect)
{
    Log("SetViewport %d %d %d %d", rect.x, rect.y, rect.width, rect.height);
    m_Viewport = rect;
}

void RecordingGfxDevice::SetScissorRect(const RectInt& rect)
{
    Log("SetScissorRect %d %d %d %d", rect.x, rect.y, rect.width, rect.height);
    m_Scissor = rect;
    // Setting a rectangle also turns the scissor on. DisableScissor clears only this flag and
    // leaves the last rectangle in m_Scissor.
    m_ScissorEnabled = true;
}

void RecordingGfxDevice::DisableScissor()
{
    Log("DisableScissor");
    m_ScissorEnabled = false;
}

void RecordingGfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    Log("SetGlobalDepthBias %g %g", bias, slopeBias);
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
}

// ---- Textures bound by programs, material properties, programs ----

void RecordingGfxDevice::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    std::string entries;
    // Each entry reads texture index, sampler index, texture ID: index 0, sampler 1, ID 7 gives "
    // [0 1 7]". A null array yields no entries, but the count passed in is still logged.
    for (int i = 0; m_Options.logCalls && textures && i < count; ++i)
        entries += Format(" [%d %d %u]", textures[i].textureIndex, textures[i].samplerIndex, textures[i].textureID.m_ID);
    Log("SetTextures %d %d%s", shaderType, count, entries.c_str());
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                          float mipBias, bool hasMipMaps, TextureColorSpace colorSpace)
{
    Log("SetTextureParams %u %d %d %d %d %g %d %d", texture.m_ID, dimension, filter, wrap, anisoLevel, mipBias, hasMipMaps, colorSpace);
}

void RecordingGfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    // Logs two fingerprints, one over the property records and one over the value buffer. The
    // buffer size is in 4-byte units, hence the factor: a logged size of 12 means 48 bytes were
    // hashed.
    Log("SetMaterialProperties %zu %s %zu %s", block.GetPropertyCount(),
        Hash(block.GetPropertiesBegin(), block.GetPropertyCount() * sizeof(MaterialPropertyBlock::Property)).c_str(), block.GetBufferSize(),
        Hash(block.GetBufferBegin(), block.GetBufferSize() * 4).c_str());
}

GpuProgram* RecordingGfxDevice::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    Log("CreateGpuProgram %s", source);
    // The program factories of the renderer the device stands for make it.
    return GfxDevice::CreateGpuProgram(source, output);
}

// Logs one bracketed group per shader stage. Programs and parameters appear as raw addresses,
// which change from run to run, so tests should not compare this text literally.
void RecordingGfxDevice::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                                              uint8_t const* const paramsBuffer[kShaderTypeCount])
{
    std::string stages;
    for (int stage = 0; m_Options.logCalls && stage < kShaderTypeCount; ++stage)
        stages += Format(" [%p %p %s]", static_cast<void*>(programs[stage]), static_cast<const void*>(params[stage]),
                         paramsBuffer[stage] ? Hash(paramsBuffer[stage], 16).c_str() : "null");
    Log("SetShadersThreadable%s", stages.c_str());
}

void RecordingGfxDevice::DestroySubProgram(Rizuzev::SubProgram* subProgram)
{
    Log("DestroySubProgram %p", static_cast<void*>(subProgram));
}

void RecordingGfxDevice::SetConstantBufferInfo(int id, int size)
{
    Log("SetConstantBufferInfo %d %d", id, size);
}

// ---- Batching statistics, shared data, pose buffers ----

void RecordingGfxDevice::AddStaticBatchStats(int primitives, int vertices, int pieces)
{
    Log("AddStaticBatchStats %d %d %d", primitives, vertices, pieces);
    GfxThreadableDevice::AddStaticBatchStats(primitives, vertices, pieces);
}

void RecordingGfxDevice::AddBatchingStats(int primitives, int vertices, int objects)
{
    Log("AddBatchingStats %d %d %d", primitives, vertices, objects);
    GfxThreadableDevice::AddBatchingStats(primitives, vertices, objects);
}

void RecordingGfxDevice::AddSetPassStat()
{
    Log("AddSetPassStat");
    GfxThreadableDevice::AddSetPassStat();
}

// The caller holds the returned buffer until it passes it to DeleteGPUSkinPoseBuffer.
GPUSkinPoseBuffer* RecordingGfxDevice::CreateGPUSkinPoseBuffer()
{
    RecordingPoseBuffer* buffer = new RecordingPoseBuffer();
    // Naming comes before logging; in the other order the entry would end in "?" instead of, say,
    // "pose1".
    Named(buffer, "pose");
    Log("CreateGPUSkinPoseBuffer -> %s", Name(buffer));
    return buffer;
}

void RecordingGfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    // The order matters: the entry needs the name, the name must go before the address is freed,
    // and the delete comes last. A null buffer passes through all three steps, logged as "null".
    Log("DeleteGPUSkinPoseBuffer %s", Name(poseBuffer));
    Forget(poseBuffer);
    delete static_cast<RecordingPoseBuffer*>(poseBuffer);
}

// Copies the matrices, so the caller's array is not needed afterwards. A null pose buffer is
// logged and otherwise ignored.
void RecordingGfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    Log("UpdateSkinPoseBuffer %s %d %s", Name(poseBuffer), boneCount, Hash(boneMatrices, sizeof(Matrix4x4f) * boneCount).c_str());
    if (RecordingPoseBuffer* pose = static_cast<RecordingPoseBuffer*>(poseBuffer))
    {
        pose->boneCount = boneCount;
        // With null matrices the range is empty and bones is cleared, yet boneCount keeps the
        // passed value: a count of 3 with null leaves GetBoneCount() at 3 and no matrices.
        pose->bones.assign(boneMatrices, boneMatrices + (boneMatrices ? boneCount : 0));
    }
}

// Only records the request; the destination buffer is not written. The source shows as
// name/stride, followed by the skin data, pose and destination names.
void RecordingGfxDevice::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                                   int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush)
{
    Log("SkinOnGPU %s/%u %s %s %s %d %d %u %d", Name(source.buffer), source.stride, Name(skinData), Name(poseBuffer), Name(destination), vertexCount,
        bonesPerVertex, channelMask, flush);
}

// ---- Targets and surfaces ----

void RecordingGfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    std::string colors;
    // Limited by the array's capacity as well as by colorCount, so a larger count does not read
    // past the end of setup.color. The log still shows colorCount as given.
    for (int i = 0; m_Options.logCalls && i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
        colors += Format(" %s", Name(setup.color[i].object));
    Log("SetRenderTargets %d%s %s %d %d %d", setup.colorCount, colors.c_str(), Name(setup.depth.object), setup.mipLevel, setup.cubemapFace,
        setup.depthSlice);
    // Just the first colour target is remembered. With no colour targets an empty handle replaces
    // the earlier one, so a depth-only setup does not leave a stale surface active.
    m_ActiveColor = setup.colorCount > 0 ? setup.color[0] : RenderSurfaceHandle();
    m_ActiveDepth = setup.depth;
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    Log("ResolveColorSurface %s %s", Name(source.object), Name(destination.object));
}

void RecordingGfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    Log("ResolveDepthIntoTexture %s %s", Name(colorHandle.object), Name(depthHandle.object));
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceHandle& surface)
{
    Log("DiscardContents %s", Name(surface.object));
}

// Any index other than 0 gives an empty handle, even if several colour targets were set, because
// SetRenderTargets keeps only the first.
RenderSurfaceHandle RecordingGfxDevice::GetActiveRenderColorSurface(int index) const
{
    return index == 0 ? m_ActiveColor : RenderSurfaceHandle();
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    Log("GrabIntoRenderTexture %s %s %d %d %d %d", Name(color.object), Name(depth.object), x, y, width, height);
}

// ---- Textures ----

void RecordingGfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    // The cast to long long makes the argument match %lld whatever the width of intptr_t.
    Log("RegisterNativeTexture %u %lld", texture.m_ID, static_cast<long long>(nativeTexture));
    GfxThreadableDevice::RegisterNativeTexture(texture, nativeTexture);
}

void RecordingGfxDevice::UnregisterNativeTexture(TextureID texture)
{
    Log("UnregisterNativeTexture %u", texture.m_ID);
    GfxThreadableDevice::UnregisterNativeTexture(texture);
}

// The pixels enter the log as a fingerprint beside dataSize and are not kept; null data reads as
// "null". The other upload methods treat their data the same way.
void RecordingGfxDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                         TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    Log("UploadTexture2D %u %d %d %s %d %d %d %d %u %d %d", texture.m_ID, dimension, dataSize, Hash(data, dataSize).c_str(), width, height, format,
        mipCount, uploadFlags, usageMode, colorSpace);
}

void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                                TextureFormat format, TextureColorSpace colorSpace)
{
    Log("UploadTextureSubData2D %u %d %s %d %d %d %d %d %d %d", texture.m_ID, dataSize, Hash(data, dataSize).c_str(), mipLevel, x, y, width, height,
        format, colorSpace);
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format,
                                           int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    Log("UploadTextureCube %u %d %s %d %d %d %d %u %d", texture.m_ID, dataSize, Hash(data, dataSize).c_str(), faceDataSize, size, format, mipCount,
        uploadFlags, colorSpace);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format,
                                         int mipCount, uint32_t uploadFlags)
{
    Log("UploadTexture3D %u %d %s %d %d %d %d %d %u", texture.m_ID, dataSize, Hash(data, dataSize).c_str(), width, height, depth, format, mipCount,
        uploadFlags);
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    Log("DeleteTexture %u", texture.m_ID);
}

// Lets a test choose the tile size through sparseTileSize, while the base class still sees the
// call.
void RecordingGfxDevice::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace,
                                             int* tileWidth, int* tileHeight)
{
    Log("CreateSparseTexture %u %d %d %d %d %d", texture.m_ID, width, height, format, mipCount, colorSpace);
    GfxThreadableDevice::CreateSparseTexture(texture, width, height, format, mipCount, colorSpace, tileWidth, tileHeight);
    // Runs after the base call so that the chosen size is what the caller ends up with: 128 here
    // makes both outputs 128. Zero keeps whatever the base call left, and the override needs both
    // output pointers.
    if (sparseTileSize != 0 && tileWidth && tileHeight)
        *tileWidth = *tileHeight = sparseTileSize;
}

void RecordingGfxDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch)
{
    Log("UploadSparseTextureTile %u %d %d %d %s %d %d", texture.m_ID, tileX, tileY, mip, Hash(data, dataSize).c_str(), dataSize, rowPitch);
}

void RecordingGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    // A null pointer must not reach %s, so it is replaced by a visible text. The quotes make an
    // empty name show up as ''. The other naming methods below do the same.
    Log("SetTextureName %u '%s'", texture.m_ID, name ? name : "(null)");
}

void RecordingGfxDevice::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    Log("SetRenderSurfaceName %s '%s'", Name(surface), name ? name : "(null)");
}

void RecordingGfxDevice::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    Log("SetVertexBufferName %s '%s'", Name(buffer), name ? name : "(null)");
}

void RecordingGfxDevice::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    Log("SetIndexBufferName %s '%s'", Name(buffer), name ? name : "(null)");
}

void RecordingGfxDevice::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // Programs are logged by address because CreateGpuProgram gives them no name through Named.
    Log("SetGpuProgramName %p '%s'", static_cast<void*>(program), name ? name : "(null)");
}

// ---- Frames, immediate mode, read-back, statistics ----

void RecordingGfxDevice::BeginFrame()
{
    Log("BeginFrame");
    m_InsideFrame = true;
}

void RecordingGfxDevice::EndFrame()
{
    Log("EndFrame");
    m_InsideFrame = false;
}

void RecordingGfxDevice::PresentFrame()
{
    Log("PresentFrame");
    ++presentCount;
}

void RecordingGfxDevice::PresentFrame(const ChannelAssigns* channels)
{
    if (!channels)
    {
        // A null channel list is the same as the plain overload, which logs and counts the present
        // itself. Returning here keeps presentCount from going up twice.
        PresentFrame();
        return;
    }
    Log("PresentFrame %s", Hash(channels, sizeof(*channels)).c_str());
    ++presentCount;
}

void RecordingGfxDevice::SwapDynamicVBOBuffers()
{
    Log("SwapDynamicVBOBuffers");
    GfxThreadableDevice::SwapDynamicVBOBuffers();
}

void RecordingGfxDevice::FinishRendering()
{
    Log("FinishRendering");
}

void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Log("ImmediateVertex %g %g %g", x, y, z);
    GfxThreadableDevice::ImmediateVertex(x, y, z);
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Log("ImmediateNormal %g %g %g", x, y, z);
    GfxThreadableDevice::ImmediateNormal(x, y, z);
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Log("ImmediateColor %g %g %g %g", r, g, b, a);
    GfxThreadableDevice::ImmediateColor(r, g, b, a);
}

void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Log("ImmediateTexCoordAll %g %g %g", x, y, z);
    GfxThreadableDevice::ImmediateTexCoordAll(x, y, z);
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Log("ImmediateTexCoord %d %g %g %g", unit, x, y, z);
    GfxThreadableDevice::ImmediateTexCoord(unit, x, y, z);
}

void RecordingGfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    Log("ImmediateBegin %d %s", type, Hash(channels, sizeof(ChannelAssigns)).c_str());
    GfxThreadableDevice::ImmediateBegin(type, channels);
}

void RecordingGfxDevice::ImmediateEnd()
{
    Log("ImmediateEnd");
    GfxThreadableDevice::ImmediateEnd();
}

// Fills the caller's buffer with a predictable pattern instead of real pixels, so a test can check
// that the bytes arrive whole and in order. The buffer must hold width * height * 4 bytes.
bool RecordingGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    Log("CaptureScreenshot %d %d %d %d", left, bottom, width, height);
    // Checked after logging, so a rejected request still appears in calls; the buffer is left
    // untouched.
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    // Widened to size_t before multiplying, so a large image does not overflow int. Each byte is
    // the seed plus its index, wrapped at 256: seed 10 with a 2x1 image writes 10 to 17, and seed
    // 255 starts 255, 0, 1.
    for (size_t i = 0; i < size_t(width) * size_t(height) * 4; ++i)
        rgba32[i] = static_cast<uint8_t>(screenshotSeed + i);
    return true;
}

// Reports success without touching the image, which is why that parameter has no name.
bool RecordingGfxDevice::ReadbackImage(ImageReference&, int left, int bottom, int width, int height, int destX, int destY)
{
    Log("ReadbackImage %d %d %d %d %d %d", left, bottom, width, height, destX, destY);
    return true;
}

void RecordingGfxDevice::SetActiveContext(void* context)
{
    Log("SetActiveContext %p", context);
}

void RecordingGfxDevice::ResetFrameStats()
{
    Log("ResetFrameStats");
    GfxThreadableDevice::ResetFrameStats();
}

void RecordingGfxDevice::SaveDrawStats()
{
    Log("SaveDrawStats");
    GfxThreadableDevice::SaveDrawStats();
}

void RecordingGfxDevice::RestoreDrawStats()
{
    Log("RestoreDrawStats");
    GfxThreadableDevice::RestoreDrawStats();
}

void RecordingGfxDevice::InsertCustomMarker(int eventID)
{
    Log("InsertCustomMarker %d", eventID);
    GfxThreadableDevice::InsertCustomMarker(eventID);
}

void RecordingGfxDevice::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    // The callback's address is left out of the entry, which keeps the text the same from run to
    // run; the callback itself goes to the base class.
    Log("InsertCustomMarkerCallback %d", eventID);
    GfxThreadableDevice::InsertCustomMarkerCallback(callback, eventID);
}

// ---- Compute ----

void RecordingGfxDevice::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    Log("SetComputeBufferData %u %zu %s", buffer.m_ID, size, Hash(data, size).c_str());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Storing is governed by its own option, independent of logging. Each call replaces the
    // buffer's whole contents, and null data leaves it empty.
    if (m_Options.keepComputeData)
        m_ComputeBuffers[buffer.m_ID].assign(bytes, bytes + (data ? size : 0));
}

// Returns the bytes last kept by SetComputeBufferData for the same ID. An ID with nothing stored
// gets an empty entry and copies nothing.
void RecordingGfxDevice::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    Log("GetComputeBufferData %u %zu", buffer.m_ID, size);
    const std::vector<uint8_t>& stored = m_ComputeBuffers[buffer.m_ID];
    if (destination)
        memcpy(destination, stored.data(), std::min(size, stored.size()));
}

void RecordingGfxDevice::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    Log("CopyComputeBufferCount %u %u %u", source.m_ID, destination.m_ID, destinationOffset);
}

void RecordingGfxDevice::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    Log("SetRandomWriteTargetTexture %d %u", index, texture.m_ID);
}

void RecordingGfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    Log("SetRandomWriteTargetBuffer %d %u", index, buffer.m_ID);
}

void RecordingGfxDevice::ClearRandomWriteTargets()
{
    Log("ClearRandomWriteTargets");
}

ComputeProgramHandle RecordingGfxDevice::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    // The heap-allocated int serves purely as a unique address for the handle. m_ComputePrograms
    // owns it, and because the list holds pointers, its growth does not move the int or invalidate
    // earlier handles.
    m_ComputePrograms.emplace_back(new int(0));
    void* program = m_ComputePrograms.back().get();
    Named(program, "cs");
    Log("CreateComputeProgram %zu %s -> %s", codeSize, Hash(code, codeSize).c_str(), Name(program));
    return ComputeProgramHandle(program);
}

void RecordingGfxDevice::DestroyComputeProgram(ComputeProgramHandle& program)
{
    // Logged before the reset, which clears the caller's handle. The int stays in
    // m_ComputePrograms, so its address is not reused and its "cs" name stays unambiguous.
    Log("DestroyComputeProgram %s", Name(program.object));
    program.Reset();
}

void RecordingGfxDevice::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    std::string made;
    // This loop must run with the log off too, because it creates the handles the caller receives;
    // only the text inside it depends on logCalls. Both arrays need count entries.
    for (unsigned i = 0; i < count; ++i)
    {
        // As with compute programs, an owned int supplies the handle's address; here it also
        // stores the requested size. The first buffer of 64 bytes is logged as " 64:cb1".
        m_ConstantBuffers.emplace_back(new int(static_cast<int>(sizes[i])));
        outBuffers[i] = ConstantBufferHandle(m_ConstantBuffers.back().get());
        Named(outBuffers[i].object, "cb");
        if (m_Options.logCalls)
            made += Format(" %u:%s", sizes[i], Name(outBuffers[i].object));
    }
    Log("CreateComputeConstantBuffers %u%s", count, made.c_str());
}

void RecordingGfxDevice::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    std::string names;
    // The loop only builds text, so with the log off the handles are not even read. The ints
    // behind them remain owned by m_ConstantBuffers.
    for (unsigned i = 0; m_Options.logCalls && i < count; ++i)
        names += Format(" %s", Name(buffers[i].object));
    Log("DestroyComputeConstantBuffers %u%s", count, names.c_str());
}

void RecordingGfxDevice::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    Log("CreateComputeBuffer %u %zu %zu %u", buffer.m_ID, count, stride, flags);
}

void RecordingGfxDevice::DestroyComputeBuffer(ComputeBufferID buffer)
{
    Log("DestroyComputeBuffer %u", buffer.m_ID);
}

void RecordingGfxDevice::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize,
                                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints)
{
    std::string entries;
    // Lists name, size, offset and bind point for every buffer, whether or not its bit is set in
    // dirtyMask. The data is fingerprinted as one block of totalSize bytes, so the log shows that
    // something changed but not in which buffer.
    for (unsigned i = 0; m_Options.logCalls && i < count; ++i)
        entries += Format(" [%s %u %u %d]", Name(buffers[i].object), sizes[i], offsets[i], bindPoints[i]);
    Log("UpdateComputeConstantBuffers %u %u %zu %s%s", count, dirtyMask, totalSize, Hash(data, totalSize).c_str(), entries.c_str());
}

void RecordingGfxDevice::UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions,
                                                const int* textureBindings, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount,
                                                const ComputeBufferID* buffers, const int* bufferBindings, const int* bufferCounterBindings,
                                                unsigned randomWriteCount, const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                                const TextureDimension* randomWriteDimensions, const uint32_t* randomWriteBindings,
                                                const int* randomWriteCounterBindings)
{
    std::string text;
    if (!m_Options.logCalls)
        textureCount = samplerCount = bufferCount = randomWriteCount = 0;
    // The letter before each bracket tells the groups apart: texture ID 5, dimension 2, binding 0
    // gives " t[5 2 0]". With nothing bound, the entry is the bare call name.
    for (unsigned i = 0; i < textureCount; ++i)
        text += Format(" t[%u %d %d]", textures[i].m_ID, textureDimensions[i], textureBindings[i]);
    for (unsigned i = 0; i < samplerCount; ++i)
        text += Format(" s[%u]", samplers[i]);
    for (unsigned i = 0; i < bufferCount; ++i)
        text += Format(" b[%u %d %d]", buffers[i].m_ID, bufferBindings[i], bufferCounterBindings[i]);
    for (unsigned i = 0; i < randomWriteCount; ++i)
        text += Format(" u[%u %u %d %u %d]", randomWriteBuffers[i].m_ID, randomWriteTextures[i].m_ID, randomWriteDimensions[i], randomWriteBindings[i],
                       randomWriteCounterBindings[i]);
    Log("UpdateComputeResources%s", text.c_str());
}

void RecordingGfxDevice::SetComputeProgram(ComputeProgramHandle program)
{
    Log("SetComputeProgram %s", Name(program.object));
}

void RecordingGfxDevice::DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ)
{
    Log("DispatchComputeProgram %s %u %u %u", Name(program.object), threadGroupsX, threadGroupsY, threadGroupsZ);
}

void RecordingGfxDevice::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Log("DrawNullGeometry %d %d %d", topology, vertexCount, instanceCount);
}

void RecordingGfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset)
{
    Log("DrawNullGeometryIndirect %d %u %u", topology, bufferWithArgs.m_ID, argsOffset);
}

void RecordingGfxDevice::SetStereoTarget(StereoscopicEye eye)
{
    Log("SetStereoTarget %d", eye);
}

bool RecordingGfxDevice::SetDisplayTarget(uint32_t displayIndex)
{
    Log("SetDisplayTarget %u", displayIndex);
    // Accepts any display index, so callers always follow their success path on this device.
    return true;
}
