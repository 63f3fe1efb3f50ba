// GL core programs, draws, compute and GPU skinning on Mesa off screen, each
// beside its anchor in the same run:
// - a uniform-cache hit (CachedUniform4 with the value GL holds) against raw glUniform4fv;
// - DrawBuffers of a 6-index mesh (program set, attributes, built-in matrices)
//   against a raw glDrawElements of the same mesh with the same state bound;
// - DispatchComputeProgram against raw glDispatchCompute of the same program;
// - transform-feedback skinning of 10,000 vertices with 4 bones each against
//   the same blend on the CPU, and the same skinning with a pose upload each
//   time through each upload method (uniforms, a uniform buffer, a texture).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/OpenGL/Core/TransformFeedbackSkinningGLES.h"

namespace
{
    // Both stages share one source, split by the VERTEX and FRAGMENT defines. The term _V * 0.0
    // leaves the position unchanged but still refers to _V: a uniform without any use may be
    // dropped at link time, and glGetUniformLocation would then return -1 to the uniform
    // benchmarks.
    const char* kProgramText =
        "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; uniform mat4 glstate_matrix_mvp; uniform vec4 _V;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0 + _V * 0.0; }\n#endif\n"
        "#ifdef FRAGMENT\nout vec4 c; void main() { c = vec4(1.0); }\n#endif\n";
    // One work group runs 64 invocations, each adding 1 to its own float, so a 1x1x1 dispatch
    // touches v[0] to v[63]. GetScene sizes the buffer to match, 64 elements of 4 bytes; a larger
    // local size needs a larger buffer.
    const char* kComputeText = "#version 430\nlayout(local_size_x = 64) in;\nlayout(std430, binding = 0) buffer B { float v[]; };\n"
                               "void main() { v[gl_GlobalInvocationID.x] += 1.0; }\n";
    constexpr int kSkinVertices = 10000;

    // Uploaded byte for byte as the skinning vertex data and also read by the CPU anchor, so the
    // order and size of the fields (four floats, then four 32-bit indices, 32 bytes in all) are
    // part of the GPU input format.
    struct SkinVertex
    {
        float weights[4];
        uint32_t indices[4];
    };

    // Everything the benchmarks here share, built once by GetScene. The device objects are plain
    // pointers that stay in place for the whole run, so a benchmark that changes shared state
    // affects those that run after it.
    struct Scene
    {
        GfxDeviceGLES* device = nullptr;
        // Filled by the program's constructor, and declared before the program so that it is
        // destroyed after it.
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program;
        std::vector<uint8_t> values;
        VertexBuffer* vb = nullptr;
        IndexBuffer* ib = nullptr;
        VertexDeclaration* declaration = nullptr;
        RenderSurfaceHandle color;
        ComputeProgramHandle compute;
        ComputeBufferID computeBuffer;
        VertexBuffer* skinSource = nullptr;
        VertexBuffer* skinData = nullptr;
        VertexBuffer* skinOut = nullptr;
        GPUSkinPoseBuffer* pose = nullptr;
        std::vector<float> positions;
        std::vector<SkinVertex> skin;
        std::vector<Matrix4x4f> bones;
    };

    Scene& GetScene()
    {
        static Scene scene;
        static bool made = false;
        if (made)
            return scene;
        // Set before the device is created, so a failure is remembered too: later calls return the
        // scene with a null device instead of trying again, and Ready turns that into a skipped
        // benchmark.
        made = true;
        SetGraphicsBatchMode(true);
        scene.device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(13));
        if (!scene.device)
            return scene;
        GfxDeviceGLES& d = *scene.device;
        scene.program.reset(new GlslGpuProgramGLES(kProgramText, scene.output));
        // The parameter values start as zeros, in a buffer sized from what the program reports
        // plus 16 spare bytes, so the size can only be taken once the program exists.
        scene.values.assign(static_cast<size_t>(scene.output.params->GetValuesSize()) + 16, 0);
        const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        // Two triangles sharing the edge between corners 1 and 2 cover the unit square: (0,0),
        // (0,1), (1,0) and then (0,1), (1,1), (1,0).
        const uint16_t indices[] = {0, 2, 1, 2, 3, 1};
        scene.vb = d.CreateVertexBuffer();
        scene.ib = d.CreateIndexBuffer();
        d.UpdateVertexBuffer(scene.vb, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(vertices), vertices, 0);
        d.UpdateIndexBuffer(scene.ib, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(indices), indices, 0);
        VertexChannelsInfo info;
        // Three floats at offset 0 of stream 0, hence the stride of 12 in the draws. The shader
        // reads a vec4, and GL fills the absent w with 1.
        info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        scene.declaration = d.GetVertexDeclaration(info);
        scene.color = d.CreateRenderColorSurface(d.CreateTextureID(), 64, 64, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        GfxRenderTargetSetup setup;
        memset(static_cast<void*>(&setup), 0, sizeof(setup));
        setup.color[0] = scene.color;
        setup.colorCount = 1;
        d.SetRenderTargets(setup);

        scene.compute = d.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kComputeText), strlen(kComputeText));
        scene.computeBuffer = d.CreateComputeBufferID();
        d.CreateComputeBuffer(scene.computeBuffer, 64, 4, 0);

        for (int v = 0; v < kSkinVertices; ++v)
        {
            // A grid 100 vertices wide with a spacing of 0.01: vertex 250 lies at (0.5, 0.02, 0).
            scene.positions.insert(scene.positions.end(), {float(v % 100) * 0.01f, float(v / 100) * 0.01f, 0.0f});
            // The weights add up to 1, so the blend does not scale the mesh. The four bones rotate
            // with the vertex number: vertex 5 uses bones 1, 2, 3 and 0.
            scene.skin.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {uint32_t(v % 4), uint32_t((v + 1) % 4), uint32_t((v + 2) % 4), uint32_t((v + 3) % 4)}});
        }
        for (int b = 0; b < 4; ++b)
        {
            Matrix4x4f m = Matrix4x4f::identity;
            // Bone b only shifts x by 0.1 * b. Vertex 0 therefore moves by 0.3 * 0.1 + 0.2 * 0.2 +
            // 0.1 * 0.3 = 0.1, which gives a simple value to check either skinning path against.
            m.Get(0, 3) = 0.1f * b;
            scene.bones.push_back(m);
        }
        scene.skinSource = d.CreateVertexBuffer();
        scene.skinData = d.CreateVertexBuffer();
        scene.skinOut = d.CreateVertexBuffer();
        d.UpdateVertexBuffer(scene.skinSource, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), scene.positions.size() * 4, scene.positions.data(), 0);
        d.UpdateVertexBuffer(scene.skinData, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), scene.skin.size() * sizeof(SkinVertex), scene.skin.data(),
                             0);
        scene.pose = d.CreateGPUSkinPoseBuffer();
        // Uploaded once here; BM_TransformFeedbackSkinning10k reuses this pose, so its time holds
        // no pose upload.
        d.UpdateSkinPoseBuffer(scene.pose, scene.bones.data(), 4);
        return scene;
    }

    bool Ready(benchmark::State& state)
    {
        // The device has to be tested first: when its creation failed, the program pointer is
        // still null and must not be followed. On failure the state is already marked as skipped,
        // and the caller only has to return before its loop.
        if (GetScene().device && GetScene().program->GetGLProgram() != 0 && GetScene().compute.IsValid())
            return true;
        state.SkipWithError("no GL core device with programs and compute");
        return false;
    }

    void SetProgram(Scene& scene)
    {
        // Only the vertex slot is filled, as the one GLSL program object carries both stages; the
        // remaining slots stay null.
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = scene.program.get();
        params[kShaderVertex] = scene.output.params;
        buffers[kShaderVertex] = scene.values.data();
        scene.device->SetShadersThreadable(programs, params, buffers);
    }
}

static void BM_UniformCacheHit(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    SetProgram(scene);
    const int location = scene.device->GetApi().glGetUniformLocation(scene.program->GetGLProgram(), "_V");
    const float values[4] = {1, 2, 3, 4};
    // Stores the value once before timing, so that the loop meets a cache already holding it and
    // not a first miss.
    CachedUniform4(scene.program->GetUniformCache(), kShaderParamFloat, location, values);
    for (auto _ : state)
        CachedUniform4(scene.program->GetUniformCache(), kShaderParamFloat, location, values);
}
BENCHMARK(BM_UniformCacheHit);

static void BM_RawUniform4fv(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    SetProgram(scene);
    const int location = scene.device->GetApi().glGetUniformLocation(scene.program->GetGLProgram(), "_V");
    const float values[4] = {1, 2, 3, 4};
    for (auto _ : state)
        scene.device->GetApi().glUniform4fv(location, 1, values);
}
BENCHMARK(BM_RawUniform4fv);

static void BM_DrawBuffers(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    SetProgram(scene);
    const VertexStreamSource stream(scene.vb, 12);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (auto _ : state)
        scene.device->DrawBuffers(scene.ib, &stream, 1, &range, 1, scene.declaration, *scene.output.channelAssigns);
    // Timing ends with the loop, so this wait is not counted; it drains the queued draws before
    // another benchmark starts.
    scene.device->FinishRendering();
}
BENCHMARK(BM_DrawBuffers);

static void BM_RawDrawElements(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    SetProgram(scene);
    const VertexStreamSource stream(scene.vb, 12);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    // The same state bound once by the device, then only the draw call.
    scene.device->DrawBuffers(scene.ib, &stream, 1, &range, 1, scene.declaration, *scene.output.channelAssigns);
    // Mode 0x0004 is GL_TRIANGLES and type 0x1403 is GL_UNSIGNED_SHORT, matching the uint16_t
    // indices. The null pointer means offset 0 in the bound index buffer.
    for (auto _ : state)
        scene.device->GetApi().glDrawElements(0x0004, 6, 0x1403, nullptr);
    scene.device->FinishRendering();
}
BENCHMARK(BM_RawDrawElements);

static void BM_DispatchComputeProgram(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    const int binding = 0, noCounter = -1;
    const uint32_t write = 0;
    (void)binding;
    // Binds the buffer that the shader writes, once and outside the loop, so that the loop times
    // dispatches alone. The other resource counts are zero, which is why their arrays are null.
    scene.device->UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, &scene.computeBuffer, nullptr, nullptr,
                                         &write, &noCounter);
    for (auto _ : state)
        scene.device->DispatchComputeProgram(scene.compute, 1, 1, 1);
    scene.device->FinishRendering();
}
BENCHMARK(BM_DispatchComputeProgram);

static void BM_RawDispatchCompute(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    // glDispatchCompute runs whichever program is current, so one dispatch through the device
    // comes first to put this one in place.
    scene.device->DispatchComputeProgram(scene.compute, 1, 1, 1);
    for (auto _ : state)
        scene.device->GetApi().glDispatchCompute(1, 1, 1);
    scene.device->FinishRendering();
}
BENCHMARK(BM_RawDispatchCompute);

static void BM_TransformFeedbackSkinning10k(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        scene.device->SkinOnGPU(VertexStreamSource(scene.skinSource, 12), scene.skinData, scene.pose, scene.skinOut, kSkinVertices, 4, 0x1, true);
        // Waiting inside the loop makes each iteration include the GPU's work; otherwise the time
        // would mostly be that of queueing commands and could not be compared with the CPU blend.
        scene.device->FinishRendering();
    }
}
BENCHMARK(BM_TransformFeedbackSkinning10k);

// Arg: the upload method the budgets steer the pose to (0 uniforms, 1 uniform buffer, 2 texture).
// One pose update and one pass a frame, as a skinned mesh has in play.
static void BM_TransformFeedbackSkinning10kWithPoseUpload(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    // The caps are global, so they are copied here and put back at the end; otherwise the forced
    // settings would leak into later benchmarks.
    const GraphicsCaps saved = gGraphicsCaps;
    const int method = static_cast<int>(state.range(0));
    // Methods 1 and 2 shrink the uniform budget to steer the pose away from plain uniforms, and
    // the flag below then chooses between uniform buffer and texture. Method 0 keeps the budget
    // the device reported.
    if (method > 0)
        gGraphicsCaps.gles.maxVertexUniformComponents = 64;
    gGraphicsCaps.gles.useUniformBufferSkinning = method == 1;
    // A separate pose buffer, created after the caps change, because scene.pose was made under the
    // original ones.
    GPUSkinPoseBuffer* pose = scene.device->CreateGPUSkinPoseBuffer();
    for (auto _ : state)
    {
        scene.device->UpdateSkinPoseBuffer(pose, scene.bones.data(), 4);
        scene.device->SkinOnGPU(VertexStreamSource(scene.skinSource, 12), scene.skinData, pose, scene.skinOut, kSkinVertices, 4, 0x1, true);
        scene.device->FinishRendering();
        GetBufferManagerGLES()->AdvanceFrame();
    }
    // Confirms that the steering worked, so a time is not reported under the wrong method.
    // SkipWithError does not leave the function, so the deletion and the restoring of the caps
    // still run.
    if (static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod()->GetKind() != method)
        state.SkipWithError("the pose took another upload method");
    scene.device->DeleteGPUSkinPoseBuffer(pose);
    gGraphicsCaps = saved;
}
BENCHMARK(BM_TransformFeedbackSkinning10kWithPoseUpload)->Arg(0)->Arg(1)->Arg(2);

static void BM_CPUSkinning10k(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    std::vector<float> out(scene.positions.size());
    for (auto _ : state)
    {
        for (int v = 0; v < kSkinVertices; ++v)
        {
            const SkinVertex& s = scene.skin[v];
            const float* p = &scene.positions[v * 3];
            float r[3] = {0, 0, 0};
            for (int i = 0; i < 4; ++i)
            {
                // Matrices are column-major: elements 0, 4 and 8 start the three axis columns and
                // 12 starts the translation, which is added whole because a position has an
                // implied w of 1.
                const float* m = scene.bones[s.indices[i]].GetPtr();
                for (int c = 0; c < 3; ++c)
                    r[c] += s.weights[i] * (m[c] * p[0] + m[4 + c] * p[1] + m[8 + c] * p[2] + m[12 + c]);
            }
            memcpy(&out[v * 3], r, sizeof(r));
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CPUSkinning10k);
