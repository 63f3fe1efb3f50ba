// Billboards, lines and trails beside their anchors in the same run:
// - TransformBillboards of 10,000 instances against a plain loop writing the
//   same vertices and indices;
// - Build3DLine over 10,000 points against a plain loop doing the same
//   arithmetic over GLM matrices into the same vertices;
// - 1,000 trail renderers updated for one frame (expiry, recording, bounds)
//   against a plain ring-buffer loop keeping the same points.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/LineBuilder.h"
#include "Runtime/Sprites/TrailRenderer.h"

// Times line building, trail updates and billboard expansion, each followed by a hand-written loop
// over the same input. The input comes from shared helpers, so changing Zigzag, ViewMatrix,
// TrailPosition or BillboardRun moves both sides of a comparison together. Widths, colours, the
// trail lifetime and the view matrix layout are repeated by hand in the loops and must be kept
// equal there. Setup stays outside the timed loops; the trail benchmarks instead pause the clock
// while positions are advanced, because that work has to happen on every iteration.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
constexpr int kPoints = 10000;
constexpr int kTrails = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// The sign of y flips at every point, so the line turns sharply at each one and no two
// neighbouring segments share a direction.
std::vector<Vector3f> Zigzag()
{
    std::vector<Vector3f> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[size_t(i)] = Vector3f(float(i) * 0.01f, (i & 1) ? 0.5f : -0.5f, std::sin(float(i) * 0.1f));
    return points;
}

Matrix4x4f ViewMatrix()
{
    Matrix4x4f view;
    view.SetIdentity();
    // Get takes row then column, so these two writes fill the translation column. The points end
    // up with x from -5 to about 95 and z between -21 and -19, which keeps them away from the
    // origin that the side vectors are measured from.
    view.Get(0, 3) = -5;
    view.Get(2, 3) = -20;
    return view;
}

void BM_Build3DLine10000(benchmark::State& state)
{
    const std::vector<Vector3f> points = Zigzag();
    // Two vertices per point, one for each edge of the line.
    std::vector<LineVertex> vertices(points.size() * 2);
    LineParameters parameters;
    parameters.cameraMatrix = ViewMatrix();
    parameters.startWidth = 0.2f;
    parameters.endWidth = 0.05f;
    parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    for (auto _ : state)
    {
        // A new box for each iteration, so no iteration starts from the bounds of the one before.
        MinMaxAABB box;
        parameters.outVertices = vertices.data();
        parameters.outAABB = &box;
        Build3DLine(&parameters, points.data(), kPoints);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_Build3DLine10000)->Unit(benchmark::kMicrosecond);

// Blends in the 0 to 1 range and rounds to nearest by adding a half before the cast. The ends are
// handled first, so the cast never sees a value outside a byte. For a = 255, b = 0, t = 0.25: v =
// 0.75, then 191.25 + 0.5 = 191.75, giving 191.
uint8_t AnchorChannel(uint8_t a, uint8_t b, float t)
{
    const float v = a / 255.0f * (1 - t) + b / 255.0f * t;
    return v <= 0 ? 0 : v >= 1 ? 255 : uint8_t(v * 255 + 0.5f);
}

// The anchor: the same per-point arithmetic (transform, side vector, width,
// colour blend, two vertices, box) written plainly over GLM.
void BM_Build3DLine10000AnchorGlm(benchmark::State& state)
{
    const std::vector<Vector3f> source = Zigzag();
    std::vector<glm::vec3> points(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        points[i] = glm::vec3(source[i].x, source[i].y, source[i].z);
    const Matrix4x4f view = ViewMatrix();
    glm::mat4 m;
    // GLM indexes by column first and Get by row first, hence the swapped subscripts. Using the
    // same order on both sides would transpose the matrix and lose the translation.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m[c][r] = view.Get(r, c);
    std::vector<LineVertex> vertices(points.size() * 2);
    const ColorRGBA32 start(255, 255, 255, 255), end(0, 0, 255, 255);
    for (auto _ : state)
    {
        glm::vec3 lo(INFINITY), hi(-INFINITY);
        // The following point is transformed ahead and carried over, so each point goes through
        // the matrix once although it is used by two segments.
        glm::vec3 next = glm::vec3(m * glm::vec4(points[0], 1.0f));
        glm::vec3 d(0.0f);
        for (int i = 0; i < kPoints; ++i)
        {
            const glm::vec3 p = next;
            if (i < kPoints - 1)
            {
                next = glm::vec3(m * glm::vec4(points[size_t(i) + 1], 1.0f));
                // The last point has no successor and keeps the direction of the segment before
                // it.
                d = p - next;
            }
            // The eye sits at the origin of view space, so p is also the viewing ray. The cross
            // product is perpendicular to both the ray and the segment, and its x and y give the
            // direction in which to widen the line.
            const glm::vec3 c = glm::cross(p, d);
            glm::vec2 s(c.x, c.y);
            const float t = float(i) / float(kPoints - 1);
            // Half the blended width, since each vertex moves that far from the centre: 0.1 at the
            // start and 0.025 at the end.
            const float h = ((1 - t) * 0.2f + t * 0.05f) * 0.5f;
            const float l2 = glm::dot(s, s);
            // When the segment points straight along the viewing ray the side vector is zero. The
            // test avoids dividing by zero, and both vertices then fall on the point itself.
            s = l2 != 0.0f ? s * (h / std::sqrt(l2)) : glm::vec2(0.0f);
            const ColorRGBA32 color(AnchorChannel(start.r, end.r, t), AnchorChannel(start.g, end.g, t), AnchorChannel(start.b, end.b, t),
                                    AnchorChannel(start.a, end.a, t));
            vertices[2 * size_t(i)] = LineVertex{Vector3f(p.x - s.x, p.y - s.y, p.z), color, Vector2f(t, 1)};
            vertices[2 * size_t(i) + 1] = LineVertex{Vector3f(p.x + s.x, p.y + s.y, p.z), color, Vector2f(t, 0)};
            // The box covers the source points, before the view transform and without the line's
            // width.
            lo = glm::min(lo, points[size_t(i)]);
            hi = glm::max(hi, points[size_t(i)]);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_Build3DLine10000AnchorGlm)->Unit(benchmark::kMicrosecond);

// Where trail i is at frame f: on a circle of its own, fast enough to record
// a point nearly every frame, so that about 30 points live per trail.
Vector3f TrailPosition(int i, int frame)
{
    // The angle advances 0.2 radians per frame on a circle of radius 1, a step of about 0.2 units.
    // That is above the 0.1 minimum distance the ring loop uses.
    const float angle = float(frame) * kFrame * 12.0f + float(i);
    // Centres form a grid 40 wide, using integer division for the row: trail 85 circles around (5,
    // 2).
    return Vector3f(float(i % 40) + std::cos(angle), float(i / 40) + std::sin(angle), 0);
}

struct TrailScene
{
    // trails and transforms run in parallel: the same index refers to the same game object.
    std::vector<TrailRenderer*> trails;
    std::vector<Transform*> transforms;
    TimeManager* time = nullptr;
    int frame = 0;

    TrailScene()
    {
        // Class setup comes first because the calls below create objects by class ID and by
        // component name.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        TrailRenderer::InitializeClass();
        Vezod::GameObject::InitializeMessageHandlers();
        time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        for (int i = 0; i < kTrails; ++i)
        {
            Vezod::GameObject* gameObject = CreateGameObject("T", "TrailRenderer", nullptr);
            TrailRenderer* trail = static_cast<TrailRenderer*>(gameObject->QueryComponentExactTypeImplementation(kTrailRendererClassID));
            // The ring loop repeats this half second as a literal in its expiry test; change both
            // together.
            trail->SetTime(0.5f);
            trails.push_back(trail);
            transforms.push_back(QueryTransform(*gameObject));
        }
    }

    void Move()
    {
        ++frame;
        // Time is computed from the frame number rather than summed, so rounding errors do not
        // build up over a long run.
        time->SetTime(double(frame) * kFrame);
        for (int i = 0; i < kTrails; ++i)
            transforms[size_t(i)]->SetPosition(TrailPosition(i, frame));
    }
};

void BM_Trails1000Update(benchmark::State& state)
{
    // The library may call this function several times while choosing an iteration count. The
    // static scene is built once, and its frame number and recorded points carry on from one call
    // to the next.
    static TrailScene* scene = new TrailScene();
    size_t points = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene->Move();
        state.ResumeTiming();
        for (TrailRenderer* trail : scene->trails)
            trail->UpdateRenderer();
    }
    for (TrailRenderer* trail : scene->trails)
        points += trail->GetPointCount();
    // Live points over all trails after the last frame. Comparing it with the ring loop's counter
    // shows whether both keep a similar amount of data.
    state.counters["points"] = double(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrails);
}
BENCHMARK(BM_Trails1000Update)->Unit(benchmark::kMicrosecond);

// The anchor: per trail a ring buffer of positions and times; expire from the
// oldest, record when moved the minimum distance, grow the bounds.
struct RingTrail
{
    std::vector<Vector3f> positions = std::vector<Vector3f>(64);
    std::vector<float> times = std::vector<float>(64);
    // head is the next slot to write, so the newest point is at head - 1 and the oldest at head -
    // count, modulo the capacity. With head 3, count 5 and capacity 64 the oldest is (3 + 64 - 5)
    // % 64 = 62 and the newest is 2. Adding the capacity first keeps the unsigned subtraction from
    // going below zero.
    size_t head = 0, count = 0;
    MinMaxAABB bounds;
};

void BM_Trails1000UpdateAnchorRing(benchmark::State& state)
{
    std::vector<RingTrail> trails(kTrails);
    std::vector<Vector3f> positions(kTrails);
    int frame = 0;
    size_t points = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++frame;
        for (int i = 0; i < kTrails; ++i)
            positions[size_t(i)] = TrailPosition(i, frame);
        state.ResumeTiming();
        const float now = float(frame) * kFrame;
        for (int i = 0; i < kTrails; ++i)
        {
            RingTrail& t = trails[size_t(i)];
            const size_t capacity = t.positions.size();
            // Expiry only lowers count; the old slot keeps its data until head reaches it again.
            while (t.count != 0 && now > t.times[(t.head + capacity - t.count) % capacity] + 0.5f)
                --t.count;
            const Vector3f& p = positions[size_t(i)];
            // The empty test must come first, because the slot before head holds no live point
            // then. The distance is compared squared: 0.01 stands for 0.1 units.
            if (t.count == 0 || SqrMagnitude(t.positions[(t.head + capacity - 1) % capacity] - p) > 0.01f)
            {
                t.positions[t.head] = p;
                t.times[t.head] = now;
                t.head = (t.head + 1) % capacity;
                // In a full ring the write has just replaced the oldest point, so count stays at
                // the capacity.
                if (t.count < capacity)
                    ++t.count;
            }
            // This is the last recorded point, which differs from p when the move was too short to
            // record. The bounds only grow and do not shrink when points expire.
            const Vector3f& n = t.positions[(t.head + capacity - 1) % capacity];
            t.bounds.m_Min = Min(t.bounds.m_Min, n - Vector3f(0.5f, 0.5f, 0.5f));
            t.bounds.m_Max = Max(t.bounds.m_Max, n + Vector3f(0.5f, 0.5f, 0.5f));
        }
    }
    for (const RingTrail& t : trails)
        points += t.count;
    state.counters["points"] = double(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrails);
}
BENCHMARK(BM_Trails1000UpdateAnchorRing)->Unit(benchmark::kMicrosecond);
// 10,000 instances of four assets of four vertices and six indices, spread
// over the four slots.
struct BillboardRun
{
    Vector2f cut[4] = {Vector2f(-0.5f, 0), Vector2f(0.5f, 0), Vector2f(0.5f, 1), Vector2f(-0.5f, 1)};
    uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    BillboardDescriptor descriptors[4];
    std::vector<float> instances;
    // Sized exactly for four vertices and six indices per instance; a descriptor with more would
    // need larger buffers.
    std::vector<BillboardVertex> vertices = std::vector<BillboardVertex>(kPoints * 4);
    std::vector<uint16_t> indices = std::vector<uint16_t>(kPoints * 6);

    BillboardRun()
    {
        for (BillboardDescriptor& d : descriptors)
        {
            d = BillboardDescriptor{};
            // The descriptors point into this object's own arrays, so a copy of a BillboardRun
            // would still refer to the original's cut and quad.
            d.vertices = cut;
            d.vertexCount = 4;
            d.indices = quad;
            d.indexCount = 6;
        }
        for (int i = 0; i < kPoints; ++i)
        {
            // The top byte selects the descriptor: instance 7 uses slot 3 and packs to 0x03000000.
            // The bits are copied into a float unchanged, since a numeric conversion would alter
            // them.
            const uint32_t packed = uint32_t(i % 4) << 24;
            float word;
            memcpy(&word, &packed, 4);
            const float values[8] = {float(i % 100), 0, float(i / 100), word, 1, 1.5f, float(i) * 0.01f, 0};
            instances.insert(instances.end(), values, values + 8);
        }
    }
};

void BM_TransformBillboards10000(benchmark::State& state)
{
    BillboardRun run;
    for (auto _ : state)
    {
        // 40,000 vertices: the rebased indices wrap past 65,535 as the
        // anchor's do; only the arithmetic is measured.
        const int written = TransformBillboards(reinterpret_cast<uint8_t*>(run.vertices.data()), run.indices.data(), 0, run.descriptors, 4,
                                                run.instances.data(), int(run.instances.size()));
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(run.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_TransformBillboards10000)->Unit(benchmark::kMicrosecond);

// The anchor: the same vertices and rebased indices written by a plain loop
// that knows every instance is a valid four-vertex quad.
void BM_TransformBillboards10000AnchorLoop(benchmark::State& state)
{
    BillboardRun run;
    for (auto _ : state)
    {
        uint32_t base = 0;
        BillboardVertex* v = run.vertices.data();
        uint16_t* ix = run.indices.data();
        for (int k = 0; k < kPoints; ++k)
        {
            const float* in = run.instances.data() + 8 * k;
            uint32_t packed;
            memcpy(&packed, in + 3, 4);
            // The slot is used without a range check, so the top byte must stay below 4.
            const BillboardDescriptor& d = run.descriptors[packed >> 24];
            for (uint32_t i = 0; i < d.indexCount; ++i)
                *ix++ = uint16_t(d.indices[i] + base);
            // Advanced only after this instance's indices are written. The last instance starts at
            // 39,996, so the highest index is 39,999 and fits in 16 bits.
            base += d.vertexCount;
            // Exchanges the lowest and third bytes and keeps the other two: 0x03112233 becomes
            // 0x03332211. The low 24 bits are zero in this data, so the value does not change
            // here, but the work is still done.
            const uint32_t swapped = (packed & 0xFF00FF00u) | ((packed & 0xFFu) << 16) | ((packed >> 16) & 0xFFu);
            for (uint32_t i = 0; i < d.vertexCount; ++i)
                *v++ = BillboardVertex{Vector3f(in[0], in[1], in[2]), swapped, d.vertices[i], Vector4f(in[4], in[5], in[6], in[7])};
        }
        benchmark::DoNotOptimize(run.vertices.data());
        benchmark::DoNotOptimize(run.indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_TransformBillboards10000AnchorLoop)->Unit(benchmark::kMicrosecond);
}  // namespace
