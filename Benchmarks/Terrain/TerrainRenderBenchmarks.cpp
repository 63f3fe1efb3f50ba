// A terrain of 1025 x 1025 samples (1000 x 600 x 1000 m, 64 x 64 finest
// patches, 5461 quadtree nodes) drawn for one camera, each beside its anchor
// in the same run:
// - the quadtree renderer's three steps (which patches by screen-space error,
//   neighbours at most one level apart, edge masks and one one-frame renderer
//   per drawn patch) against a plain recursive loop over flat arrays applying
//   the same rule (its selection is checked equal to the renderer's before
//   timing), for a camera near the ground, one high above, and one moving
//   across the terrain from frame to frame; steps 1 and 2 alone against the
//   loop's same passes; and the loop handing its patches to the engine's
//   generic one-frame mesh renderers, the cost every such draw pays;
// - drawing the selected patches through the GL core device (each patch
//   renderer's Render: buffers, declaration, built-in matrices, DrawBuffers)
//   against raw GL drawing the same device buffers (attribute pointers and
//   glDrawElements per patch), both into a 256 x 256 target on Mesa off
//   screen and waited for with glFinish; the triangles drawn are reported as
//   a share of the full grid's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
constexpr float kFieldOfView = 60.0f, kNearPlane = 0.3f, kPixelHeight = 1080.0f, kPixelError = 5.0f, kSplatDistance = 1000.0f;
constexpr int kMovingPositions = 16;

double BenchHeight(double x, double z)
{
    return 100.0 + 50.0 * std::sin(x * 0.01) * std::cos(z * 0.013) + 8.0 * std::sin(x * 0.07 + z * 0.05);
}

// Camera 0 stands 2 m above the ground near the middle, camera 1 500 m above
// a corner; camera 2 moves through 16 places on a diagonal, one a frame.
Vector3f CameraPosition(int camera, int frame)
{
    if (camera == 0)
        return Vector3f(480.0f, float(BenchHeight(480.0, 520.0)) + 2.0f, 520.0f);
    if (camera == 1)
        return Vector3f(50.0f, 700.0f, 50.0f);
    const float t = float(frame % kMovingPositions) / float(kMovingPositions - 1);
    const float x = 100.0f + 800.0f * t, z = 150.0f + 700.0f * t;
    return Vector3f(x, float(BenchHeight(x, z)) + 5.0f, z);
}

void EnsureClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
}

TerrainData& BenchTerrain()
{
    static TerrainData* s_Data = [] {
        EnsureClasses();
        TerrainData* data = TerrainBuild::MakeTerrainData("Bench");
        TerrainBuild::SetFormulaHeights(*data, 1025, Vector3f(1000.0f, 600.0f, 1000.0f), &BenchHeight);
        return data;
    }();
    return *s_Data;
}

// The same rule over flat arrays: a node is drawn when its squared distance
// to the camera is beyond (scale x its height error)² or it is at the finest
// level allowed, else split; a drawn node whose neighbour area is drawn two or
// more levels coarser splits that area's drawn ancestor; every drawn node gets
// the mask of its sides whose neighbour is not covered, and a draw record.
class PlainQuadtree
{
public:
    enum
    {
        kCovered = 0,
        kSplit = 1,
        kDrawn = 2
    };
    struct Draw
    {
        int node;
        int mask;
        bool near;
    };

    explicit PlainQuadtree(const Heightmap& heightmap) : m_Levels(heightmap.GetMipLevels())
    {
        int index = 0;
        for (int level = 0; level <= m_Levels; ++level)
        {
            m_First.push_back(index);
            index += Along(level) * Along(level);
        }
        m_Error.resize(size_t(index));
        m_Min.resize(size_t(index));
        m_Max.resize(size_t(index));
        m_State.assign(size_t(index), uint8_t(kCovered));
        m_Near.assign(size_t(index), 0);
        for (int level = 0; level <= m_Levels; ++level)
            for (int y = 0; y < Along(level); ++y)
                for (int x = 0; x < Along(level); ++x)
                {
                    const int at = At(x, y, level);
                    const HeightmapBounds bounds = heightmap.GetBounds(x, y, level);
                    m_Error[size_t(at)] = heightmap.GetMaximumHeightError(x, y, level);
                    m_Min[size_t(at)] = bounds.center - bounds.extent;
                    m_Max[size_t(at)] = bounds.center + bounds.extent;
                }
    }

    // Steps 1 and 2: the levels.
    void Levels(const Vector3f& eye)
    {
        const float t = std::tan(kFieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f);
        m_Scale = kNearPlane / std::fabs(t * kNearPlane) / (2.0f * kPixelError / kPixelHeight);
        m_Eye = eye;
        Select(0, 0, m_Levels);
        Restrict(0, 0, m_Levels);
    }

    // All three steps.
    void Frame(const Vector3f& eye)
    {
        Levels(eye);
        m_Draws.clear();
        Collect(0, 0, m_Levels);
    }

    const std::vector<Draw>& Draws() const { return m_Draws; }
    AABB Bounds(int at) const { return AABB((m_Min[size_t(at)] + m_Max[size_t(at)]) * 0.5f, (m_Max[size_t(at)] - m_Min[size_t(at)]) * 0.5f); }
    int State(int x, int y, int level) const { return m_State[size_t(At(x, y, level))]; }

private:
    int Along(int level) const { return 1 << (m_Levels - level); }
    int At(int x, int y, int level) const { return m_First[size_t(level)] + y * Along(level) + x; }
    bool Inside(int x, int y, int level) const { return x >= 0 && y >= 0 && x < Along(level) && y < Along(level); }

    float SqrDistance(int at) const
    {
        float d2 = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = m_Eye[axis], lo = m_Min[size_t(at)][axis], hi = m_Max[size_t(at)][axis];
            const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
            d2 += d * d;
        }
        return d2;
    }

    void Cover(int x, int y, int level)
    {
        if (level == 0)
            return;
        for (int child = 0; child < 4; ++child)
        {
            const int cx = 2 * x + (child & 1), cy = 2 * y + (child >> 1);
            uint8_t& state = m_State[size_t(At(cx, cy, level - 1))];
            if (state == kCovered)
                continue;
            state = kCovered;
            Cover(cx, cy, level - 1);
        }
    }

    void MarkDrawn(int x, int y, int level, float d2)
    {
        const int at = At(x, y, level);
        m_State[size_t(at)] = kDrawn;
        m_Near[size_t(at)] = kSplatDistance * kSplatDistance > d2 ? 1 : 0;
        Cover(x, y, level);
    }

    void Select(int x, int y, int level)
    {
        const int at = At(x, y, level);
        const float d2 = SqrDistance(at);
        const float threshold = m_Scale * m_Error[size_t(at)];
        if (d2 > threshold * threshold || level == 0)
        {
            MarkDrawn(x, y, level, d2);
            return;
        }
        m_State[size_t(at)] = kSplit;
        for (int child = 0; child < 4; ++child)
            Select(2 * x + (child & 1), 2 * y + (child >> 1), level - 1);
    }

    void Restrict(int x, int y, int level)
    {
        const int state = m_State[size_t(At(x, y, level))];
        if (state == kCovered)
            return;
        if (state == kSplit)
        {
            for (int child = 0; child < 4; ++child)
                Restrict(2 * x + (child & 1), 2 * y + (child >> 1), level - 1);
            return;
        }
        static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, 1, -1};
        for (int direction = 0; direction < 4; ++direction)
        {
            const int nx = x + kDx[direction], ny = y + kDy[direction];
            if (!Inside(nx, ny, level) || level >= m_Levels || m_State[size_t(At(nx, ny, level))] != kCovered)
                continue;
            if (m_State[size_t(At(nx / 2, ny / 2, level + 1))] == kCovered)
                SplitParent(nx / 2, ny / 2, level + 1);
        }
    }

    void SplitParent(int x, int y, int level)
    {
        if (level + 1 > m_Levels)
            return;
        const int px = x / 2, py = y / 2, parent = At(px, py, level + 1);
        if (m_State[size_t(parent)] == kCovered)
            SplitParent(px, py, level + 1);
        if (m_State[size_t(parent)] != kDrawn)
            return;
        for (int child = 0; child < 4; ++child)
        {
            const int cx = 2 * px + (child & 1), cy = 2 * py + (child >> 1);
            MarkDrawn(cx, cy, level, SqrDistance(At(cx, cy, level)));
        }
        for (int child = 0; child < 4; ++child)
            Restrict(2 * px + (child & 1), 2 * py + (child >> 1), level);
        m_State[size_t(parent)] = kSplit;
    }

    void Collect(int x, int y, int level)
    {
        const int at = At(x, y, level);
        if (m_State[size_t(at)] == kSplit)
        {
            for (int child = 0; child < 4; ++child)
                Collect(2 * x + (child & 1), 2 * y + (child >> 1), level - 1);
            return;
        }
        if (m_State[size_t(at)] != kDrawn)
            return;
        static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, 1, -1};
        int mask = 0;
        for (int direction = 0; direction < 4; ++direction)
        {
            const int nx = x + kDx[direction], ny = y + kDy[direction];
            if (!Inside(nx, ny, level) || m_State[size_t(At(nx, ny, level))] != kCovered)
                mask |= 1 << direction;
        }
        m_Draws.push_back({at, mask, m_Near[size_t(at)] != 0});
    }

    int m_Levels;
    std::vector<int> m_First;
    std::vector<float> m_Error;
    std::vector<Vector3f> m_Min, m_Max;
    std::vector<uint8_t> m_State, m_Near;
    Vector3f m_Eye = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Scale = 0.0f;
    std::vector<Draw> m_Draws;
};

// The renderer's three steps for one frame; its one-frame renderers go to the
// scene's list, emptied after the frame as the camera's would be.
void EngineFrame(TerrainRenderer& renderer, const Vector3f& eye, const dynamic_array<Vezod::Material*>& splats)
{
    renderer.CalculateLod(eye, kFieldOfView, kNearPlane, kPixelHeight, 0, kPixelError, kSplatDistance);
    renderer.RenderStep2();
    renderer.RenderStep3(nullptr, 0, false, 0, nullptr, splats, nullptr);
}

// The renderer's selection and masks equal the plain loop's at this camera.
std::string CompareSelections(TerrainRenderer& renderer, PlainQuadtree& plain, const Vector3f& eye)
{
    plain.Frame(eye);
    int drawn = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state != plain.State(node.x, node.y, node.level))
            return "node " + std::to_string(node.x) + "," + std::to_string(node.y) + " of level " + std::to_string(node.level) + " differs";
        if (node.state == QuadTreeNode::kNodeDrawn)
        {
            ++drawn;
            if (node.edgeMask != renderer.CalculateEdgeMask(const_cast<QuadTreeNode&>(node)))
                return "an edge mask differs";
        }
    }
    if (size_t(drawn) != plain.Draws().size())
        return "the number of drawn patches differs";
    return "";
}

const dynamic_array<Vezod::Material*>& OneSplatPass()
{
    static dynamic_array<Vezod::Material*> s_Splats(1, nullptr, kMemTempAlloc);
    return s_Splats;
}

void BM_TerrainThreeStepsPerCamera(benchmark::State& state)
{
    TerrainData& data = BenchTerrain();
    const int camera = int(state.range(0));
    TerrainRenderer renderer(1, PPtr<TerrainData>(data.GetInstanceID()), Vector3f(0.0f, 0.0f, 0.0f));
    PlainQuadtree plain(data.GetHeightmap());
    IntermediateRenderers& list = GetIntermediateRenderersFor(nullptr);
    for (int frame = 0; frame < kMovingPositions; ++frame)
    {
        EngineFrame(renderer, CameraPosition(camera, frame), OneSplatPass());
        const std::string difference = CompareSelections(renderer, plain, CameraPosition(camera, frame));
        list.Clear(0);
        if (!difference.empty())
        {
            state.SkipWithError(("the plain loop disagrees: " + difference).c_str());
            return;
        }
    }
    int frame = 0;
    for (auto _ : state)
    {
        EngineFrame(renderer, CameraPosition(camera, frame++), OneSplatPass());
        benchmark::DoNotOptimize(list.GetCount());
        list.Clear(0);
    }
    state.counters["patches"] = double(plain.Draws().size());
}
BENCHMARK(BM_TerrainThreeStepsPerCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Steps 1 and 2 alone (which patches, at which levels) against the plain
// loop's same two passes.
void BM_TerrainLevelStepsPerCamera(benchmark::State& state)
{
    TerrainData& data = BenchTerrain();
    const int camera = int(state.range(0));
    TerrainRenderer renderer(1, PPtr<TerrainData>(data.GetInstanceID()), Vector3f(0.0f, 0.0f, 0.0f));
    int frame = 0;
    for (auto _ : state)
    {
        renderer.CalculateLod(CameraPosition(camera, frame++), kFieldOfView, kNearPlane, kPixelHeight, 0, kPixelError, kSplatDistance);
        renderer.RenderStep2();
        benchmark::DoNotOptimize(renderer.GetNodes().data());
    }
}
BENCHMARK(BM_TerrainLevelStepsPerCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PlainLevelPassesPerCamera(benchmark::State& state)
{
    TerrainData& data = BenchTerrain();
    const int camera = int(state.range(0));
    PlainQuadtree plain(data.GetHeightmap());
    int frame = 0;
    for (auto _ : state)
    {
        plain.Levels(CameraPosition(camera, frame++));
        benchmark::DoNotOptimize(&plain);
    }
}
BENCHMARK(BM_PlainLevelPassesPerCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The plain loop, with a record per drawn patch where the renderer makes its
// one-frame renderer.
void BM_PlainRecursiveLoopPerCamera(benchmark::State& state)
{
    TerrainData& data = BenchTerrain();
    const int camera = int(state.range(0));
    PlainQuadtree plain(data.GetHeightmap());
    int frame = 0;
    for (auto _ : state)
    {
        plain.Frame(CameraPosition(camera, frame++));
        benchmark::DoNotOptimize(plain.Draws().data());
    }
    state.counters["patches"] = double(plain.Draws().size());
}
BENCHMARK(BM_PlainRecursiveLoopPerCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The plain loop handing each drawn patch to the engine's generic one-frame
// mesh renderer, as the renderer's step 3 hands it to its own: what the
// renderer's three steps cost beyond the one-frame renderers every draw of
// this kind pays for.
void BM_PlainLoopWithOneFrameRenderersPerCamera(benchmark::State& state)
{
    TerrainData& data = BenchTerrain();
    const int camera = int(state.range(0));
    PlainQuadtree plain(data.GetHeightmap());
    IntermediateRenderers& list = GetIntermediateRenderersFor(nullptr);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(0.0f, 0.0f, 0.0f));
    int frame = 0;
    for (auto _ : state)
    {
        plain.Frame(CameraPosition(camera, frame++));
        for (const PlainQuadtree::Draw& draw : plain.Draws())
            AddMeshIntermediateRenderer(matrix, nullptr, plain.Bounds(draw.node), MaterialReference(0), 0, 0, true, 0, nullptr);
        benchmark::DoNotOptimize(list.GetCount());
        list.Clear(0);
    }
    state.counters["patches"] = double(plain.Draws().size());
}
BENCHMARK(BM_PlainLoopWithOneFrameRenderersPerCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// ---- Drawing on the GL core device ----

const char* kPatchProgram =
    "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; in vec3 in_NORMAL0; in vec2 in_TEXCOORD0; uniform mat4 glstate_matrix_mvp;\n"
    "out vec3 n; out vec2 uv;\n"
    "void main() { n = in_NORMAL0; uv = in_TEXCOORD0; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nin vec3 n; in vec2 uv; out vec4 c; void main() { c = vec4(n * 0.5 + 0.5, uv.x); }\n#endif\n";

struct DrawScene
{
    GfxDeviceGLES* device = nullptr;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = nullptr;
    std::vector<uint8_t> values;
    TerrainRenderer* renderer = nullptr;
    RenderSurfaceHandle color, depth;
    std::vector<IntermediateRenderer*> patches;
    long long triangles = 0;
};

Matrix4x4f LookAt(const Vector3f& eye, const Vector3f& target)
{
    Vector3f forward = target - eye;
    forward /= Magnitude(forward);
    Vector3f right = Cross(forward, Vector3f(0.0f, 1.0f, 0.0f));
    right /= Magnitude(right);
    const Vector3f up = Cross(right, forward);
    Matrix4x4f view;
    view.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        view.Get(0, i) = right[i];
        view.Get(1, i) = up[i];
        view.Get(2, i) = -forward[i];
    }
    view.Get(0, 3) = -Dot(right, eye);
    view.Get(1, 3) = -Dot(up, eye);
    view.Get(2, 3) = Dot(forward, eye);
    return view;
}

void SetProgram(DrawScene& scene)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = scene.program;
    params[kShaderVertex] = scene.output.params;
    buffers[kShaderVertex] = scene.values.data();
    scene.device->SetShadersThreadable(programs, params, buffers);
}

DrawScene& GetDrawScene()
{
    static DrawScene scene;
    static bool made = false;
    if (made)
        return scene;
    made = true;
    TerrainData& data = BenchTerrain();
    SetGraphicsBatchMode(true);
    scene.device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(13));
    if (scene.device == nullptr)
        return scene;
    SetGfxDevice(scene.device);
    GfxDeviceGLES& d = *scene.device;
    scene.program = new GlslGpuProgramGLES(kPatchProgram, scene.output);
    if (scene.program->GetGLProgram() == 0)
        return scene;
    scene.values.assign(size_t(scene.output.params->GetValuesSize()) + 16, 0);
    scene.color = d.CreateRenderColorSurface(d.CreateTextureID(), 256, 256, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
    scene.depth = d.CreateRenderDepthSurface(d.CreateTextureID(), 256, 256, 1, kTexDim2D, kDepthFormat24, 0);
    GfxRenderTargetSetup setup;
    memset(static_cast<void*>(&setup), 0, sizeof(setup));
    setup.color[0] = scene.color;
    setup.colorCount = 1;
    setup.depth = scene.depth;
    d.SetRenderTargets(setup);
    // The ground camera's view along the terrain.
    const Vector3f eye = CameraPosition(0, 0);
    Matrix4x4f projection, world;
    projection.SetPerspective(kFieldOfView, 1.0f, kNearPlane, 2000.0f);
    world.SetIdentity();
    d.SetProjectionMatrix(projection);
    d.SetViewMatrix(LookAt(eye, Vector3f(900.0f, 100.0f, 900.0f)));
    d.SetWorldMatrix(world);
    scene.renderer = new TerrainRenderer(1, PPtr<TerrainData>(data.GetInstanceID()), Vector3f(0.0f, 0.0f, 0.0f));
    EngineFrame(*scene.renderer, eye, OneSplatPass());
    IntermediateRenderers& list = GetIntermediateRenderersFor(nullptr);
    for (int i = 0; i < list.GetCount(); ++i)
        scene.patches.push_back(static_cast<IntermediateRenderer*>(list.GetSceneNodes()[i].renderer));
    // The first draw fills every patch's buffers; the timed ones only draw.
    SetProgram(scene);
    for (IntermediateRenderer* patch : scene.patches)
        patch->Render(0, *scene.output.channelAssigns);
    d.GetApi().glFinish();
    for (const QuadTreeNode& node : scene.renderer->GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
            scene.triangles += scene.renderer->GetNodeBuffers(node).drawRange.indexCount / 3;
    return scene;
}

bool DrawReady(benchmark::State& state)
{
    DrawScene& scene = GetDrawScene();
    if (scene.device != nullptr && scene.program != nullptr && scene.program->GetGLProgram() != 0 && !scene.patches.empty())
        return true;
    state.SkipWithError("no GL core device with the patch program");
    return false;
}

void DrawCounters(benchmark::State& state, const DrawScene& scene)
{
    state.counters["patches"] = double(scene.patches.size());
    state.counters["triangles"] = double(scene.triangles);
    state.counters["of_full_grid"] = double(scene.triangles) / (1024.0 * 1024.0 * 2.0);
}

void BM_TerrainPatchesDrawnByTheDevice(benchmark::State& state)
{
    if (!DrawReady(state))
        return;
    DrawScene& scene = GetDrawScene();
    SetProgram(scene);
    for (auto _ : state)
    {
        scene.device->Clear(kGfxClearAll, ColorRGBAf(0.3f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        for (IntermediateRenderer* patch : scene.patches)
            patch->Render(0, *scene.output.channelAssigns);
        scene.device->GetApi().glFinish();
    }
    DrawCounters(state, scene);
}
BENCHMARK(BM_TerrainPatchesDrawnByTheDevice)->Unit(benchmark::kMillisecond);

// The same device buffers drawn with raw GL: one vertex array, the three
// attributes pointed into each patch's vertex buffer, glDrawElements of its
// index buffer; the program and its matrix bound once by the device.
void BM_TerrainPatchesDrawnByRawGL(benchmark::State& state)
{
    if (!DrawReady(state))
        return;
    DrawScene& scene = GetDrawScene();
    SetProgram(scene);
    scene.patches.front()->Render(0, *scene.output.channelAssigns);
    ApiGLES& gl = scene.device->GetApi();
    const GLuint program = scene.program->GetGLProgram();
    const GLint position = gl.glGetAttribLocation(program, "in_POSITION0");
    const GLint normal = gl.glGetAttribLocation(program, "in_NORMAL0");
    const GLint uv = gl.glGetAttribLocation(program, "in_TEXCOORD0");
    struct Patch
    {
        GLuint vertices, indices;
        GLsizei count;
    };
    std::vector<Patch> patches;
    for (const QuadTreeNode& node : scene.renderer->GetNodes())
        if (node.state == QuadTreeNode::kNodeDrawn)
        {
            const QuadTreeNodeBuffers& buffers = scene.renderer->GetNodeBuffers(node);
            patches.push_back({static_cast<VertexBufferGLES*>(buffers.vertexStream.buffer)->GetDataBuffer()->GetBuffer(),
                               static_cast<IndexBufferGLES*>(buffers.indexBuffer)->GetDataBuffer()->GetBuffer(), GLsizei(buffers.drawRange.indexCount)});
        }
    GLuint vao = 0;
    gl.glGenVertexArrays(1, &vao);
    gl.glBindVertexArray(vao);
    gl.glEnableVertexAttribArray(GLuint(position));
    gl.glEnableVertexAttribArray(GLuint(normal));
    gl.glEnableVertexAttribArray(GLuint(uv));
    for (auto _ : state)
    {
        gl.glClearColor(0.3f, 0.4f, 0.6f, 1.0f);
        gl.glClearDepthf(1.0f);
        gl.glClear(0x00004000 | 0x00000100);
        for (const Patch& patch : patches)
        {
            gl.glBindBuffer(0x8892, patch.vertices);
            gl.glVertexAttribPointer(GLuint(position), 3, 0x1406, 0, TerrainRenderer::kPatchStride, nullptr);
            gl.glVertexAttribPointer(GLuint(normal), 3, 0x1406, 0, TerrainRenderer::kPatchStride, reinterpret_cast<const void*>(12));
            gl.glVertexAttribPointer(GLuint(uv), 2, 0x1406, 0, TerrainRenderer::kPatchStride, reinterpret_cast<const void*>(24));
            gl.glBindBuffer(0x8893, patch.indices);
            gl.glDrawElements(0x0004, patch.count, 0x1403, nullptr);
        }
        gl.glFinish();
    }
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &vao);
    scene.device->InvalidateState();
    DrawCounters(state, scene);
}
BENCHMARK(BM_TerrainPatchesDrawnByRawGL)->Unit(benchmark::kMillisecond);
}  // namespace
