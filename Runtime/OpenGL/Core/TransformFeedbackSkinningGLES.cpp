/*
 * Skins meshes on the GPU by drawing each vertex as a point through a generated vertex shader and
 * capturing the results in the destination vertex buffer with transform feedback. A pose buffer's
 * Update turns the bone matrices into three vec4 rows per bone and stores them through one of
 * three methods: plain uniforms, a uniform buffer or a float texture. SkinMesh finds or builds the
 * program for the channels, weights, method and bone capacity, then queues the operation. A call
 * with flush set draws the whole queue and empties it. The program cache, the shared fragment
 * shader and the queue are file-wide state, which CleanupTransformFeedbackShaders empties.
 */
#include "Runtime/OpenGL/Core/TransformFeedbackSkinningGLES.h"

#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/VertexStateGLES.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
    // The capture and the strides in SkinMesh follow this order: position, normal, tangent. The
    // strides count 12 bytes of position whatever the mask says, so a mask needs the position bit
    // for the captured layout to match.
    const uint32_t kTFPosition = 0x1, kTFNormal = 0x2, kTFTangent = 0x80;
    // Interleaved capture packs the varyings of a vertex back to back into one buffer, in the
    // order they are listed before linking.
    const GLenum kInterleavedAttribs = 0x8C8C;

    // One linked program of the cache. The vertex shader's name is kept so that the clean-up can
    // delete it. bonesLocation is a uniform location, except for kind 1, where it is a uniform
    // block index.
    struct TFShader
    {
        GLuint program = 0;
        GLuint vertexShader = 0;
        GLint bonesLocation = -1;
    };

    // One mesh waiting for a flush. Everything but the stream source and the shader record is a
    // raw pointer read at flush time, so the buffers and the pose must outlive the flush, and a
    // pose updated in between is drawn with its newer matrices.
    struct DeferredSkinningOperation
    {
        VertexStreamSource source;
        TFShader shader;
        VertexBuffer* destination;
        TransformFeedbackSkinPoseBuffer* pose;
        VertexBuffer* skinData;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channelMask;
    };

    // Programs by ProgramKey. Entries stay until the clean-up, and queued operations hold copies
    // of the records.
    std::map<uint64_t, TFShader>& TFShaders()
    {
        static std::map<uint64_t, TFShader> shaders;
        return shaders;
    }
    GLuint s_TFFragShader = 0;
    // Keyed by program name, so operations sharing a program are drawn one after another. Between
    // programs the order follows the GL names rather than the calls, so an operation must not
    // depend on the output of another in the same flush.
    std::multimap<GLuint, DeferredSkinningOperation>& TFQueue()
    {
        static std::multimap<GLuint, DeferredSkinningOperation> queue;
        return queue;
    }

    // An ES program needs a fragment stage to link. Its colour goes nowhere, because rasterization
    // is discarded while the points are drawn.
    const char* kSkinFS = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

    // Bone counts are rounded up because the capacity is compiled into the shader: 1 to 8 bones
    // share one program, 9 gives (9 + 7) / 8 * 8 = 16. Zero and negative counts give 0.
    int RoundUpToEight(int count) { return count <= 0 ? 0 : (count + 7) / 8 * 8; }

    // Compiles and links one program variant. The output record is written only after a successful
    // link, so on false the caller's record is unchanged.
    bool BuildProgram(uint32_t channelMask, int bonesPerVertex, int kind, int capacity, TFShader& out)
    {
        ApiGLES& api = *gGL;
        // A failed compile or a clean-up leaves kInvalidValue behind: compiled again then.
        if (!ApiGLES::IsDeletableName(s_TFFragShader))
        {
            s_TFFragShader = api.CreateShader(gl::kFragmentShaderStage, kSkinFS);
            if (!api.CheckShader(s_TFFragShader))
            {
                printf_console("ERROR: Unable to compile Transform Feedback fragment shader!\n");
                return false;
            }
        }
        const std::string text = TransformFeedbackSkinning::GenerateVertexShader(channelMask, bonesPerVertex, kind, capacity);
        GLuint vertex = api.CreateShader(gl::kVertexShaderStage, text.c_str());
        if (!api.CheckShader(vertex))
        {
            printf_console("ERROR: Unable to compile Transform Feedback vertex shader!\n");
            return false;
        }
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, s_TFFragShader);
        const char* varyings[3];
        int count = 0;
        if (channelMask & kTFPosition)
            varyings[count++] = "out_pos";
        if (channelMask & kTFNormal)
            varyings[count++] = "out_normal";
        if (channelMask & kTFTangent)
            varyings[count++] = "out_tangent";
        // The varyings must be set before linking; GL takes them into account only at the next
        // link.
        api.glTransformFeedbackVaryings(program, count, varyings, kInterleavedAttribs);
        api.LinkProgram(program);
        if (!api.CheckProgram(program))
        {
            printf_console("ERROR: Unable to link Transform Feedback shader!\n");
            if (program != 0)
                api.DeleteProgram(program);
            api.DeleteShader(vertex);
            return false;
        }
        out.program = program;
        out.vertexShader = vertex;
        if (kind == 1)
        {
            // The block index stands in for the location; the pose buffer is bound on point 0.
            out.bonesLocation = static_cast<GLint>(api.glGetUniformBlockIndex(program, "MtxBlock"));
            api.glUniformBlockBinding(program, static_cast<GLuint>(out.bonesLocation), 0);
        }
        else
        {
            out.bonesLocation = api.glGetUniformLocation(program, "bones");
            if (kind == 2)
            {
                // glUniform1i writes to the program in use, so the program is made current first,
                // through the device's state so that its record stays true. The sampler keeps unit
                // 0 from here on, the unit TextureTFMethod binds its texture to.
                gles::UseGLSLProgram(static_cast<GfxDeviceGLES&>(gles::GetRealDevice()).GetState(), program, false, 0);
                api.glUniform1i(out.bonesLocation, 0);
            }
        }
        return true;
    }
}

// ---- Upload methods ----

bool UniformTFMethod::Supports(int boneCount) { return boneCount < (gGraphicsCaps.gles.maxVertexUniformComponents / 4 - 10) / 3; }

// The array gets exactly the requested size, since BindForRendering derives the vec4 count from
// it: 8 bones are 96 floats, so 24 vectors, matching bones[max_bone_count*3]. Rows the caller
// leaves unwritten are zero.
float* UniformTFMethod::MapBoneBuffer(int floatCount)
{
    m_Floats.assign(static_cast<size_t>(floatCount), 0.0f);
    return m_Floats.data();
}

// Uniform values belong to the program in use, so the caller must make the skinning program
// current first. The pose is sent again for each draw, as another program has not received it.
void UniformTFMethod::BindForRendering(GLint bonesLocation)
{
    if (!m_Floats.empty())
        gGL->glUniform4fv(bonesLocation, static_cast<GLsizei>(m_Floats.size() / 4), m_Floats.data());
}

bool UniformTFMethod::IsBoneCountSupported(int boneCount) const { return Supports(boneCount); }

// A bone takes 48 bytes, three vec4 rows of 16. A block limit of 16384 bytes gives 341 bones, so a
// rounded capacity of 336 fits and 344 does not.
bool UniformBufferTFMethod::Supports(int boneCount)
{
    return gGraphicsCaps.gles.useUniformBufferSkinning && gGraphicsCaps.gles.maxUniformBlockSize / 48 >= boneCount;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer)
        m_Buffer->Release();
}

// The buffer is replaced when it is too small or when writing to it would stall; a larger one is
// kept. Mapping invalidates the old contents, so rows the caller does not write are undefined and
// vertices must not index bones beyond the count given to Update.
float* UniformBufferTFMethod::MapBoneBuffer(int floatCount)
{
    const int bytes = floatCount * static_cast<int>(sizeof(float));
    if (m_Buffer && (BufferUpdateCausesStallGLES(m_Buffer) || m_Buffer->GetSize() < bytes))
    {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    if (m_Buffer == nullptr)
        m_Buffer = GetBufferManagerGLES()->AcquireBuffer(bytes, DataBufferGLES::kUniform);
    float* mapped = static_cast<float*>(m_Buffer->Map(0, bytes, glconst::MAP_WRITE_BIT | glconst::MAP_INVALIDATE_BUFFER_BIT));
    // A failed map leaves this false, which turns the matching UnmapBoneBuffer into a no-op.
    m_Mapped = mapped != nullptr;
    return mapped;
}

void UniformBufferTFMethod::UnmapBoneBuffer()
{
    if (m_Buffer == nullptr || !m_Mapped)
        return;
    m_Buffer->Unmap();
    m_Buffer->RecordUpdate();
    m_Mapped = false;
}

// The block index is not needed here: BuildProgram has already tied the block to binding point 0,
// the point used below.
void UniformBufferTFMethod::BindForRendering(GLint)
{
    if (m_Buffer)
        gGL->BindUniformBuffer(0, m_Buffer->GetBuffer());
}

void UniformBufferTFMethod::DoneRendering()
{
    // The pool holds the buffer back while the GPU may still read it.
    if (m_Buffer)
        m_Buffer->RecordRender();
}

// Bones are stacked as rows of a texture three texels wide, so the height is what the limit has to
// cover.
bool TextureTFMethod::Supports(int boneCount) { return gGraphicsCaps.maxTextureSize >= boneCount; }

// Only names are generated here. UnmapBoneBuffer replaces a name with a texture that has storage
// when the recorded height differs from the rows of the pose.
TextureTFMethod::TextureTFMethod() : TFSkinMethodGLES(2) { gGL->glGenTextures(kTextureCount, m_Textures); }

TextureTFMethod::~TextureTFMethod()
{
    if (gGL == nullptr)
        return;
    for (GLuint& texture : m_Textures)
        gGL->DeleteTexture(texture);
}

float* TextureTFMethod::MapBoneBuffer(int floatCount)
{
    // The texture the last pass read is left alone; the pose goes into the next one. Advancing
    // here rather than after each pass keeps a pose drawn twice (two meshes, or two frames
    // without an update) reading the texture that holds it.
    if (m_Rendered)
    {
        m_Current = (m_Current + 1) % kTextureCount;
        m_Rendered = false;
    }
    // Twelve floats make one row of three RGBA texels: 96 floats give 8 rows. The staging array
    // below only grows, so m_Rows, not its size, says how much is uploaded.
    m_Rows = floatCount / 12;
    if (m_Floats.size() < static_cast<size_t>(floatCount))
        m_Floats.resize(static_cast<size_t>(floatCount), 0.0f);
    return m_Floats.data();
}

void TextureTFMethod::UnmapBoneBuffer()
{
    if (m_Rows <= 0)
        return;
    ApiGLES& api = *gGL;
    // The shader finds bone i at row i of a texture exactly max_bone_count rows high: a texture
    // kept taller after the capacity shrank would be sampled between the wrong rows.
    if (m_Heights[m_Current] != m_Rows)
    {
        api.DeleteTexture(m_Textures[m_Current]);
        m_Textures[m_Current] = api.CreateTexture(kTexDim2D, 1, kTexFormatRGBAFloat, false, 1, 3, m_Rows, 1, false);
        m_Heights[m_Current] = m_Rows;
    }
    api.TextureSubImage(m_Textures[m_Current], kTexDim2D, 0, kTexFormatRGBAFloat, false, 0, 0, 0, 3, m_Rows, 1, 0, m_Floats.data());
}

void TextureTFMethod::BindForRendering(GLint)
{
    // Through the device's unit records, so its own later binds on unit 0 are not skipped;
    // no sampler object: the float texture is sampled with its own nearest filtering.
    gles::SetTexture(static_cast<GfxDeviceGLES&>(gles::GetRealDevice()).GetState(), m_Textures[m_Current], kTexDim2D, 0, kSamplerNone);
}

// Takes the pose texture off unit 0 and marks it as read, which makes the next MapBoneBuffer move
// on to another texture.
void TextureTFMethod::DoneRendering()
{
    gles::SetTexture(static_cast<GfxDeviceGLES&>(gles::GetRealDevice()).GetState(), 0, kTexDim2D, 0, kSamplerNone);
    m_Rendered = true;
}

// ---- Pose buffer ----

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer() { VEZOD_DELETE(m_Method, kMemGfxDevice); }

// Stores a pose for later draws. A method that still supports the new capacity is kept, even if
// one earlier in the order below would now fit as well; otherwise it is deleted and chosen anew.
// With no method left, SkinMesh skips the pose.
void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* boneMatrices, int boneCount)
{
    const int capacity = RoundUpToEight(boneCount);
    if (capacity != m_Capacity && m_Method && !m_Method->IsBoneCountSupported(capacity))
        VEZOD_DELETE(m_Method, kMemGfxDevice);
    m_Capacity = capacity;
    if (m_Method == nullptr)
    {
        // The uniform test is strict and works on the rounded capacity: 1024 components are 256
        // vectors, (256 - 10) / 3 is 82, so 80 bones pass and 88 go on to the next method.
        if (UniformTFMethod::Supports(capacity))
            m_Method = VEZOD_NEW(UniformTFMethod, kMemGfxDevice)();
        else if (UniformBufferTFMethod::Supports(capacity))
            m_Method = VEZOD_NEW(UniformBufferTFMethod, kMemGfxDevice)();
        else if (TextureTFMethod::Supports(capacity))
            m_Method = VEZOD_NEW(TextureTFMethod, kMemGfxDevice)();
        else
        {
            // Not even a texture row per bone fits: without a method the pose is
            // not skinned on the GPU, rather than handing GL a texture it refuses.
            ErrorString(Format("GPU skinning refused: %d bones exceed the largest texture the device can make (%d)", capacity,
                               gGraphicsCaps.maxTextureSize)
                            .c_str());
            return;
        }
    }
    // Without bones or matrices the method and the capacity are settled but nothing is uploaded,
    // so an earlier pose is not overwritten.
    if (capacity == 0 || boneMatrices == nullptr)
        return;
    float* rows = m_Method->MapBoneBuffer(capacity * 12);
    if (rows == nullptr)
        return;
    const int written = std::min(boneCount, capacity);
    // Source element c * 4 + r becomes row r, column c, and the fourth row is dropped because the
    // shader supplies it. For bone 1, r = 2 and c = 3, rows[23] takes m[14], so the w of each
    // stored row carries the translation.
    for (int bone = 0; bone < written; ++bone)
    {
        const float* m = boneMatrices[bone].GetPtr();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                rows[bone * 12 + r * 4 + c] = m[c * 4 + r];
    }
    m_Method->UnmapBoneBuffer();
}

// ---- Programs and the queue ----

namespace TransformFeedbackSkinning
{
    // The fields are added at fixed bit positions: mask from bit 0, bones per vertex from 16, kind
    // from 19, capacity from 25. A mask above 16 bits or more than 7 bones per vertex would run
    // into the next field. Mask 0x83 with 4 bones, kind 1 and capacity 64 gives 0x800C0083.
    uint64_t ProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCapacity)
    {
        return static_cast<uint64_t>(channelMask) + (static_cast<uint64_t>(bonesPerVertex) << 16) + (static_cast<uint64_t>(methodKind) << 19) +
               (static_cast<uint64_t>(boneCapacity) << 25);
    }

    // Writes the shader source for one variant. Whatever changes the text must also be part of
    // ProgramKey, or two variants would share a program. The outputs must keep the names
    // BuildProgram passes as varyings.
    std::string GenerateVertexShader(uint32_t channelMask, int bonesPerVertex, int kind, int capacity)
    {
        std::string s = "#version 300 es\n\nconst int max_bone_count = " + std::to_string(capacity) +
                        ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
                        "const highp float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
        if (channelMask & kTFNormal)
            s += "layout(location=2) in vec3 in_normal;\n";
        if (channelMask & kTFTangent)
            s += "layout(location=3) in vec4 in_tangent;\n";
        // With 2 or 4 bones a vertex has indices and weights; any other count is treated as a
        // single bone with an index and no weight.
        if (bonesPerVertex == 2)
            s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
        else if (bonesPerVertex == 4)
            s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
        else
            s += "layout(location=4) in int in_boneIndices;\n";
        s += "out vec3 out_pos;\n";
        if (channelMask & kTFNormal)
            s += "out vec3 out_normal;\n";
        if (channelMask & kTFTangent)
            s += "out vec4 out_tangent;\n";
        s += "\n";
        // Each branch leaves the mat4 call of GET_MATRIX open after three rows; the text appended
        // after the branches closes it. The texture variant samples row centres: with capacity 8,
        // bone 2 is read at 2/8 + 0.5/8 = 0.3125, the middle of the third row.
        if (kind == 1)
            s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n#define GET_MATRIX(idx) mat4( Matrices.bones[int(idx)*3 + 0], "
                 "Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
        else if (kind == 2)
            // highp: a vertex shader's samplers default to lowp, and drivers that honour it
            // return the pose at half precision (errors near 1e-4 in the skinned positions).
            s += "uniform highp sampler2D bones;\n#define GET_MATRIX(idx) mat4("
                 "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                 "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                 "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
        else
            s += "uniform vec4 bones[max_bone_count*3];\n#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], "
                 "bones[int(idx)*3 + 2]";
        s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
        // The first weight is applied without a test, while later bones are fetched only for
        // weights above zero. Nothing normalizes the weights, so they must add up to 1: 0.5 and
        // 0.25 would scale the position to three quarters.
        if (bonesPerVertex == 2 || bonesPerVertex == 4)
        {
            s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
            s += "\tif(in_boneWeights[1] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
            if (bonesPerVertex == 4)
            {
                s += "\tif(in_boneWeights[2] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
                s += "\tif(in_boneWeights[3] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
            }
        }
        else
            s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
        // The stored rows became the columns of the mat4, so the vector stands on the left: each
        // result component is then the dot product with one stored row. The reversed order would
        // lose the translation.
        s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
        // A w of 0 keeps translation out of directions, and the result's w is 0 too, so
        // normalizing the vec4 equals normalizing its xyz. The tangent's own w is passed through
        // unchanged.
        if (channelMask & kTFNormal)
            s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
        if (channelMask & kTFTangent)
            s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
        s += "}\n";
        return s;
    }

    // Queues one operation if its inputs are complete, then draws the queue if flush is set. A
    // call with a null pose and flush set just draws what is waiting.
    void SkinMesh(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount,
                  int bonesPerVertex, uint32_t channelMask, bool flush)
    {
        TransformFeedbackSkinPoseBuffer* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
        if (pose && pose->GetMethod() && source.buffer && skinData && destination && vertexCount > 0)
        {
            const int kind = pose->GetMethod()->GetKind();
            const uint64_t key = ProgramKey(channelMask, bonesPerVertex, kind, pose->GetBoneCount());
            auto found = TFShaders().find(key);
            if (found == TFShaders().end())
            {
                TFShader shader;
                // A failed build is not remembered, so the next call with the same key compiles
                // again.
                if (BuildProgram(channelMask, bonesPerVertex, kind, pose->GetBoneCount(), shader))
                    found = TFShaders().emplace(key, shader).first;
            }
            // An operation whose program failed to build is neither queued nor drawn.
            if (found != TFShaders().end())
                TFQueue().emplace(found->second.program, DeferredSkinningOperation{source, found->second, destination, pose, skinData, vertexCount,
                                                                                   bonesPerVertex, channelMask});
        }
        if (!flush || TFQueue().empty())
            return;

        GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(gles::GetRealDevice());
        ApiGLES& api = device.GetApi();
        api.Enable(gl::kRasterizerDiscard);
        for (auto& entry : TFQueue())
        {
            DeferredSkinningOperation& op = entry.second;
            // Must equal the size of the captured varyings: position, normal and tangent give 12 +
            // 12 + 16 = 40 bytes, so 100 vertices need 4000.
            const int outStride = 12 + ((op.channelMask & kTFNormal) ? 12 : 0) + ((op.channelMask & kTFTangent) ? 16 : 0);
            VertexBufferGLES* target = static_cast<VertexBufferGLES*>(op.destination);
            const size_t bytes = static_cast<size_t>(op.vertexCount) * outStride;
            target->EnsureBuffer(bytes);
            // Transform feedback writes into GL storage that must already be there.
            target->GetDataBuffer()->EnsureStorage(static_cast<int>(bytes));
            api.BindTransformFeedbackBuffer(0, target->GetDataBuffer()->GetBuffer());
            // The program has to be current before the pose is bound, since the uniform method
            // writes straight into the program in use.
            gles::UseGLSLProgram(device.GetState(), op.shader.program, false, 0);
            op.pose->GetMethod()->BindForRendering(op.shader.bonesLocation);

            ChannelAssigns channels;
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
            VertexChannelsInfo info;
            // Stream 0 is the unskinned mesh, tightly packed in the same order as the output:
            // normal at 12, tangent at 24, or at 12 when there is no normal.
            info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
            if (op.channelMask & kTFNormal)
            {
                channels.Bind(kShaderChannelNormal, kVertexCompNormal);
                info.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
            }
            if (op.channelMask & kTFTangent)
            {
                channels.Bind(kShaderChannelTangent, kVertexCompTexCoord0);
                info.channels[kShaderChannelTangent] = {0, static_cast<uint8_t>((op.channelMask & kTFNormal) ? 24 : 12), kChannelFormatFloat, 4};
            }
            channels.Bind(static_cast<ShaderChannel>(4), kVertexCompTexCoord1);
            int skinStride = 4;
            if (op.bonesPerVertex == 2 || op.bonesPerVertex == 4)
            {
                const uint8_t n = static_cast<uint8_t>(op.bonesPerVertex);
                channels.Bind(static_cast<ShaderChannel>(5), kVertexCompTexCoord2);
                // In stream 1 the weights of a vertex come before its indices: with 4 bones, 16
                // bytes of floats, then 16 of integers, a stride of 32. A single bone is one
                // 4-byte index.
                info.channels[4] = {1, static_cast<uint8_t>(n * 4), kChannelFormatUInt32, n};
                info.channels[5] = {1, 0, kChannelFormatFloat, n};
                skinStride = n * 8;
            }
            else
                info.channels[4] = {1, 0, kChannelFormatUInt32, 1};
            const VertexStreamSource streams[2] = {op.source, VertexStreamSource(op.skinData, static_cast<uint32_t>(skinStride))};
            VertexDeclaration* declaration = device.GetVertexDeclaration(info);
            SetVertexStateGLES(channels, *static_cast<VertexDeclarationGLES*>(declaration), streams, 0, 2, 0);
            // Points give one output per input vertex, in the same order, so the mesh's index
            // buffer fits the skinned vertices too.
            api.DrawCapture(kPrimitivePoints, op.vertexCount);
            // Called after the draw, so the pose storage is marked as read by the GPU before a
            // later Update picks where to write.
            op.pose->GetMethod()->DoneRendering();
            target->GetDataBuffer()->RecordUpdate();
        }
        TFQueue().clear();
        api.Disable(gl::kRasterizerDiscard);
        // Binding point 0 may still hold a pose buffer; it is cleared only where uniform buffers
        // exist.
        if (gGraphicsCaps.gles.hasUniformBuffer)
            api.BindUniformBuffer(0, 0);
        api.BindTransformFeedbackBuffer(0, 0);
    }

    // Needs a live GL API; without one it returns and leaves the caches as they are. Operations
    // still queued are dropped undrawn, since the programs they name are deleted here.
    void CleanupTransformFeedbackShaders()
    {
        if (gGL == nullptr)
            return;
        gGL->DeleteShader(s_TFFragShader);
        s_TFFragShader = 0;
        for (auto& entry : TFShaders())
        {
            gGL->DeleteProgram(entry.second.program);
            gGL->DeleteShader(entry.second.vertexShader);
        }
        TFShaders().clear();
        TFQueue().clear();
    }

    size_t CachedProgramCount() { return TFShaders().size(); }
}
