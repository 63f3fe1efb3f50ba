// Sprites beside their anchors in the same run:
// - the tight-mesh shape of a 256 x 256 sprite (mask, tracing, smoothing and
//   decimation) against one plain pass over its pixels, with the tessellation
//   of the shape's paths timed apart;
// - our tessellation layer against GLU called directly on the same contours;
// - 1,000 sprite renderers drawn as dynamic batches on the recording device
//   against a plain loop transforming the same vertices into a buffer.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "External/Tess2/Tess2.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
constexpr int kSide = 256;
constexpr int kSprites = 1000;

// A disc with a wavy rim and a square hole: every stage of the generator
// has work (two contours, curved and straight edges).
std::vector<ColorRGBA32> SpritePixels()
{
    std::vector<ColorRGBA32> pixels(size_t(kSide) * kSide, ColorRGBA32(0, 0, 0, 0));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float dx = float(x) - 127.5f, dy = float(y) - 127.5f;
            const float radius = 110.0f + 10.0f * std::sin(7.0f * std::atan2(dy, dx));
            const bool hole = std::fabs(dx) < 30.0f && std::fabs(dy) < 30.0f;
            if (dx * dx + dy * dy < radius * radius && !hole)
                pixels[size_t(y) * kSide + size_t(x)] = ColorRGBA32(255, 200, 100, 255);
        }
    return pixels;
}

const std::vector<ColorRGBA32>& Pixels()
{
    static const std::vector<ColorRGBA32> pixels = SpritePixels();
    return pixels;
}

// As a sprite's tight mesh asks: detail chosen, alpha above 0, holes kept,
// extrude 1.
void MakeSpriteShape(SpriteMeshGenerator& generator, float detail)
{
    generator.MakeShape(Pixels().data(), kSide, kSide, detail, 0, true, 1, 1.0f, 1);
}

void BM_TightMeshShape256(benchmark::State& state)
{
    size_t points = 0;
    for (auto _ : state)
    {
        SpriteMeshGenerator generator;
        MakeSpriteShape(generator, -1.0f);
        points = 0;
        for (const SpriteMeshGenerator::path& p : generator.GetPaths())
            points += p.vertices.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_TightMeshShape256)->Unit(benchmark::kMicrosecond);

// The tessellation of the shape's paths into the sprite's points and triangles.
void BM_TightMeshTessellation256(benchmark::State& state)
{
    SpriteMeshGenerator generator;
    MakeSpriteShape(generator, -1.0f);
    std::vector<Vector2f> points;
    std::vector<int> indices;
    for (auto _ : state)
    {
        generator.Decompose(points, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["points"] = double(points.size());
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(BM_TightMeshTessellation256)->Unit(benchmark::kMicrosecond);

// The anchor: one pass over the pixels, counting those above the tolerance.
void BM_TightMeshAnchorPixelPass256(benchmark::State& state)
{
    const std::vector<ColorRGBA32>& pixels = Pixels();
    for (auto _ : state)
    {
        int opaque = 0;
        for (const ColorRGBA32& pixel : pixels)
            opaque += pixel.a > 0 ? 1 : 0;
        benchmark::DoNotOptimize(opaque);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_TightMeshAnchorPixelPass256)->Unit(benchmark::kMicrosecond);

// The contours the tessellator gets for the sprite at the given detail (0:
// decimated the most; 1: smoothed only), as 2D floats.
std::vector<std::vector<float>> Contours(float detail)
{
    SpriteMeshGenerator generator;
    MakeSpriteShape(generator, detail);
    std::vector<std::vector<float>> contours;
    for (const SpriteMeshGenerator::path& p : generator.GetPaths())
    {
        std::vector<SpriteMeshGenerator::vertex> copy = p.vertices;
        SpriteMeshGenerator::ProcessVertices(copy);
        std::vector<float> xy;
        for (const SpriteMeshGenerator::vertex& v : copy)
        {
            xy.push_back(v.x);
            xy.push_back(v.y);
        }
        if (!xy.empty())
            contours.push_back(xy);
    }
    return contours;
}

void SetContourCounters(benchmark::State& state, const std::vector<std::vector<float>>& contours, int triangles)
{
    size_t points = 0;
    for (const std::vector<float>& c : contours)
        points += c.size() / 2;
    state.counters["points"] = double(points);
    state.counters["triangles"] = double(triangles);
}

void BM_Tess2Layer(benchmark::State& state)
{
    const std::vector<std::vector<float>> contours = Contours(float(state.range(0)));
    int triangles = 0;
    for (auto _ : state)
    {
        TESStesselator* tess = tessNewTess(nullptr);
        for (const std::vector<float>& c : contours)
            tessAddContour(tess, 2, c.data(), int(2 * sizeof(float)), int(c.size() / 2));
        tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr);
        triangles = tessGetElementCount(tess);
        benchmark::DoNotOptimize(tessGetElements(tess));
        tessDeleteTess(tess);
    }
    SetContourCounters(state, contours, triangles);
}
BENCHMARK(BM_Tess2Layer)->ArgName("detail")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// GLU direct: the fewest callbacks that give separate triangles and their
// vertex indices; coordinates are given in GLU's doubles, made once.
struct GluOutput
{
    std::vector<int> corners;
    int next = 0;
};

void GLAPIENTRY GluBegin(GLenum) {}
void GLAPIENTRY GluEdgeFlag(GLboolean) {}
void GLAPIENTRY GluEnd() {}
void GLAPIENTRY GluVertex(void* vertexData, void* polygonData)
{
    static_cast<GluOutput*>(polygonData)->corners.push_back(int(reinterpret_cast<intptr_t>(vertexData)));
}
void GLAPIENTRY GluCombine(GLdouble[3], void*[4], GLfloat[4], void** outData, void* polygonData)
{
    *outData = reinterpret_cast<void*>(intptr_t(static_cast<GluOutput*>(polygonData)->next++));
}

void BM_Tess2AnchorGluDirect(benchmark::State& state)
{
    const std::vector<std::vector<float>> contours = Contours(float(state.range(0)));
    std::vector<std::vector<double>> coords;
    for (const std::vector<float>& c : contours)
    {
        std::vector<double> xyz;
        for (size_t i = 0; i + 1 < c.size(); i += 2)
        {
            xyz.push_back(c[i]);
            xyz.push_back(c[i + 1]);
            xyz.push_back(0.0);
        }
        coords.push_back(xyz);
    }
    GluOutput output;
    typedef void(GLAPIENTRY * Callback)();
    for (auto _ : state)
    {
        output.corners.clear();
        output.next = 0;
        GLUtesselator* glu = gluNewTess();
        gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(glu, 0, 0, 1);
        gluTessCallback(glu, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&GluBegin));
        gluTessCallback(glu, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(&GluEdgeFlag));
        gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&GluVertex));
        gluTessCallback(glu, GLU_TESS_END, reinterpret_cast<Callback>(&GluEnd));
        gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&GluCombine));
        gluTessBeginPolygon(glu, &output);
        int index = 0;
        for (std::vector<double>& c : coords)
        {
            gluTessBeginContour(glu);
            for (size_t i = 0; i < c.size(); i += 3)
                gluTessVertex(glu, &c[i], reinterpret_cast<void*>(intptr_t(index++)));
            gluTessEndContour(glu);
        }
        gluTessEndPolygon(glu);
        gluDeleteTess(glu);
        benchmark::DoNotOptimize(output.corners.data());
    }
    SetContourCounters(state, contours, int(output.corners.size() / 3));
}
BENCHMARK(BM_Tess2AnchorGluDirect)->ArgName("detail")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void EnsureSpriteClasses()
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
    Sprite::InitializeClass();
    SpriteRenderer::InitializeClass();
}

// 1,000 renderers of one 64 x 64 quad sprite, their instances placed on a
// line as a render loop hands them over, on a recording device that keeps
// neither geometry nor a call log.
struct SpriteScene
{
    std::unique_ptr<RecordingGfxDevice> device;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    std::vector<BatchInstanceData> instances;
    ChannelAssigns channels;

    SpriteScene()
    {
        EnsureSpriteClasses();
        gGraphicsCaps.npot = 2;
        RecordingGfxDevice::Options options;
        options.captureGeometry = false;
        options.logCalls = false;
        device.reset(new RecordingGfxDevice(options));
        SetGfxDevice(device.get());
        texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> pixels(64 * 64, ColorRGBA32(255, 255, 255, 255));
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Reset();
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f, 1, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        instances.resize(kSprites);
        for (int i = 0; i < kSprites; ++i)
        {
            Vezod::GameObject* gameObject = CreateGameObject("S", "SpriteRenderer", nullptr);
            SpriteRenderer* renderer = static_cast<SpriteRenderer*>(gameObject->QueryComponentExactTypeImplementation(kSpriteRendererClassID));
            renderer->SetSprite(sprite);
            renderer->SetColor(ColorRGBAf(1, float(i % 10) / 10.0f, 0.5f, 1));
            instances[size_t(i)].world.SetTranslate(Vector3f(float(i % 40) * 0.7f, float(i / 40) * 0.7f, 0));
            instances[size_t(i)].renderer = renderer;
            instances[size_t(i)].subMeshIndex = 0;
            instances[size_t(i)].transformType = kNoScaleTransform;
        }
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
};

SpriteScene& Scene()
{
    static SpriteScene* scene = new SpriteScene();
    return *scene;
}

void BM_SpriteBatch1000(benchmark::State& state)
{
    SpriteScene& scene = Scene();
    RenderMultipleMeshData data;
    data.instances = scene.instances.data();
    data.count = uint32_t(scene.instances.size());
    data.allowDynamicBatching = true;
    SpriteRenderer& first = *static_cast<SpriteRenderer*>(scene.instances[0].renderer);
    for (auto _ : state)
    {
        first.RenderMultiple(data, scene.channels);
        // One frame an iteration: the dynamic buffers are handed back.
        scene.device->SwapDynamicVBOBuffers();
        scene.device->draws.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_SpriteBatch1000)->Unit(benchmark::kMicrosecond);

// The anchor: the same four vertices of each sprite transformed by its
// matrix into one 24-byte-vertex buffer with its colour and UV, and its six
// indices offset into one index buffer.
void BM_SpriteBatch1000AnchorLoop(benchmark::State& state)
{
    SpriteScene& scene = Scene();
    const SpriteRenderData& rd = scene.sprite->GetRenderData();
    std::vector<ColorRGBA32> colors;
    for (const BatchInstanceData& instance : scene.instances)
        colors.push_back(GetDeviceColor(static_cast<SpriteRenderer*>(instance.renderer)->GetColor()));
    struct OutVertex
    {
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };
    std::vector<OutVertex> vertices(size_t(kSprites) * rd.vertices.size());
    std::vector<uint16_t> indices(size_t(kSprites) * rd.indices.size());
    for (auto _ : state)
    {
        OutVertex* v = vertices.data();
        uint16_t* ix = indices.data();
        uint16_t base = 0;
        for (int s = 0; s < kSprites; ++s)
        {
            const Matrix4x4f& world = scene.instances[size_t(s)].world;
            for (const SpriteVertex& source : rd.vertices)
                *v++ = OutVertex{world.MultiplyPoint3(source.position), colors[size_t(s)], source.uv};
            for (uint16_t index : rd.indices)
                *ix++ = uint16_t(index + base);
            base = uint16_t(base + rd.vertices.size());
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_SpriteBatch1000AnchorLoop)->Unit(benchmark::kMicrosecond);
}  // namespace
