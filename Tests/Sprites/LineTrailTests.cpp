// The strip builder against its formulas worked by hand, and the line and
// trail renderers on the recording device: what they write into the dynamic
// buffer for a camera, their bounds, the setters' errors and caps, the
// trail's recording, expiry and self-destruction, and their stored fields.
#include <cmath>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Sprites/LineBuilder.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/LineStoredForm.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Sprites/SpriteTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<int> ColorBytes(const ColorRGBA32& c)
{
    return {c.r, c.g, c.b, c.a};
}

// World to camera: a turn of 90 degrees about y, then 5 units ahead, so that
// world (x, y, z) lands at camera (z, y, 5 - x).
Matrix4x4f SideCamera()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0;
    m.Get(0, 2) = 1;
    m.Get(2, 0) = -1;
    m.Get(2, 2) = 0;
    m.Get(2, 3) = 5;
    return m;
}

std::vector<LineVertex> Build(LineParameters& parameters, const std::vector<Vector3f>& points, MinMaxAABB& box)
{
    std::vector<LineVertex> vertices(points.size() * 2);
    parameters.outVertices = vertices.data();
    parameters.outAABB = &box;
    Build3DLine(&parameters, points.data(), static_cast<int>(points.size()));
    return vertices;
}

void ExpectPosition(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

TEST(Build3DLine, PairsLieAcrossTheLineAndTheViewRayAtTheirWidths)
{
    LineParameters parameters;
    parameters.startWidth = 1.0f;
    parameters.endWidth = 3.0f;
    parameters.cameraMatrix = SideCamera();
    MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Camera points (0, 0, 5) and (2, 0, 5): P x D points along -y.
    const std::vector<LineVertex> v = Build(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 2)}, box);
    ExpectPosition(Vector3f(0, 0.5f, 5), v[0].position, "first pair, first vertex");
    ExpectPosition(Vector3f(0, -0.5f, 5), v[1].position, "first pair, second vertex");
    ExpectPosition(Vector3f(2, 1.5f, 5), v[2].position, "last pair reuses the last direction");
    ExpectPosition(Vector3f(2, -1.5f, 5), v[3].position, "last pair");
    const float u[] = {0, 0, 1, 1}, vv[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(u[i], v[i].uv.x) << i;
        EXPECT_EQ(vv[i], v[i].uv.y) << i;
    }
    // The box holds the input points, in their own space, and not the width.
    EXPECT_EQ(Vector3f(0, 0, 0), box.m_Min);
    EXPECT_EQ(Vector3f(0, 0, 2), box.m_Max);

    parameters.startWidth = 1.0f;
    parameters.endWidth = 0.0f;
    const std::vector<LineVertex> closing = Build(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 2)}, box);
    ExpectPosition(Vector3f(2, 0, 5), closing[2].position, "an end width of 0 closes onto the last point");
    ExpectPosition(Vector3f(2, 0, 5), closing[3].position, "an end width of 0 closes onto the last point");
}

TEST(Build3DLine, DegenerateDirectionsCollapseThePairWithoutNaN)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;   // camera space (identity camera)
        std::vector<bool> collapsed;    // per point
    };
    const Case cases[] = {
        {"a segment straight away from the eye", {Vector3f(0, 0, 5), Vector3f(0, 0, 10)}, {true, true}},
        {"the second point equals the third", {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(1, 0, 5)}, {false, true, true}},
    };
    for (const Case& c : cases)
    {
        LineParameters parameters;
        MinMaxAABB box;
        const std::vector<LineVertex> v = Build(parameters, c.points, box);
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                const Vector3f& p = v[2 * i + k].position;
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
            }
            EXPECT_EQ(c.collapsed[i], v[2 * i].position == v[2 * i + 1].position) << c.name << " point " << i;
            if (c.collapsed[i])
            {
                EXPECT_EQ(c.points[i], v[2 * i].position) << c.name << " point " << i;
            }
        }
    }
}

TEST(Build3DLine, ColoursBlendOrRunThroughFiveKeys)
{
    const std::vector<Vector3f> three = {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(2, 0, 5)};
    LineParameters parameters;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    MinMaxAABB box;
    std::vector<LineVertex> v = Build(parameters, three, box);
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), ColorBytes(v[0].color));
    // 127.5 + 0.5, truncated.
    EXPECT_EQ((std::vector<int>{128, 0, 128, 255}), ColorBytes(v[2].color));
    EXPECT_EQ((std::vector<int>{128, 0, 128, 255}), ColorBytes(v[3].color));
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), ColorBytes(v[4].color));

    const ColorRGBA32 keys[5] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(10, 20, 30, 40), ColorRGBA32(20, 10, 30, 240), ColorRGBA32(0, 100, 200, 255),
                                 ColorRGBA32(255, 0, 100, 0)};
    parameters.gradientColors = keys;
    v = Build(parameters, three, box);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ColorBytes(v[0].color)) << "exactly the first key";
    // t = 0.5: q = 131071, key 1 blended towards key 2 by 255 / 256, each
    // step floored: 10 + 9, 20 - 10, 30, 40 + 199.
    EXPECT_EQ((std::vector<int>{19, 10, 30, 239}), ColorBytes(v[2].color));
    // t = 1: key 3 towards key 4 by 255 / 256, never key 4 itself.
    EXPECT_EQ((std::vector<int>{254, 0, 100, 0}), ColorBytes(v[4].color));
    EXPECT_EQ((std::vector<int>{254, 0, 100, 0}), ColorBytes(v[5].color));

    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    v = Build(parameters, three, box);
    EXPECT_EQ((std::vector<int>{100, 0, 254, 0}), ColorBytes(v[4].color)) << "blue first for a device that asks";
    gGraphicsCaps = saved;
}

// The current camera the line and trail renderers draw for.
Matrix4x4f g_WorldToCamera;
class SideCameraStandIn : public ICurrentCameraQuery
{
public:
    bool QueryCurrentCamera(CurrentCameraInfo& info) override
    {
        info.worldToCamera = g_WorldToCamera;
        return true;
    }
};
SideCameraStandIn s_SideCamera;

class LineTrailTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        g_WorldToCamera = SideCamera();
        SetCurrentCameraQuery(&s_SideCamera);
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        SetCurrentCameraQuery(nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        SpriteTest::TearDown();
    }

    template<class T>
    T& Make(ClassIDType classID, const char* name)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", name, nullptr);
        T* renderer = static_cast<T*>(gameObject.QueryComponentExactTypeImplementation(classID));
        EXPECT_NE(nullptr, renderer);
        return *renderer;
    }

    // The camera-space positions of the one strip drawn since the last call.
    std::vector<LineVertex> DrawnStrip()
    {
        std::vector<LineVertex> strip;
        EXPECT_EQ(1u, m_Device->draws.size());
        if (m_Device->draws.size() == 1)
        {
            const RecordedDraw& draw = m_Device->draws[0];
            EXPECT_EQ(24u, draw.streams[0].stride);
            strip.resize(draw.VertexCount());
            memcpy(strip.data(), draw.vertexBytes.data(), strip.size() * sizeof(LineVertex));
        }
        m_Device->draws.clear();
        return strip;
    }

    // One frame of the trail at time t with the object at position.
    void Frame(TrailRenderer& trail, double t, const Vector3f& position)
    {
        m_Time->SetTime(t);
        QueryTransform(trail.GetGameObject())->SetPosition(position);
        trail.UpdateRenderer();
    }

    ChannelAssigns m_Channels;
    TimeManager* m_Time = nullptr;
};

TEST_F(LineTrailTest, AResetLineIsAWhiteUnitWideWorldLineAlongZ)
{
    LineRenderer& line = Make<LineRenderer>(kLineRendererClassID, "LineRenderer");
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_TRUE(line.GetVisible());
    line.Render(0, m_Channels);
    // World (0, 0, 0) and (0, 0, 1) are camera (0, 0, 5) and (1, 0, 5).
    const std::vector<LineVertex> strip = DrawnStrip();
    ASSERT_EQ(4u, strip.size());
    ExpectPosition(Vector3f(0, 0.5f, 5), strip[0].position, "start");
    ExpectPosition(Vector3f(0, -0.5f, 5), strip[1].position, "start");
    ExpectPosition(Vector3f(1, 0.5f, 5), strip[2].position, "end");
    for (const LineVertex& v : strip)
        EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), ColorBytes(v.color));
}

TEST_F(LineTrailTest, VertexCountAndPositionSettersKeepTheirLimits)
{
    LineRenderer& line = Make<LineRenderer>(kLineRendererClassID, "LineRenderer");
    LogCapture log;
    line.SetVertexCount(1);
    EXPECT_FALSE(line.GetVisible());
    EXPECT_TRUE(log.Errors().empty());
    line.SetVertexCount(-3);
    EXPECT_TRUE(log.Contains("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    EXPECT_EQ(0u, line.GetPositions().size());
    log.Clear();
    // A hostile count is cut to what one strip chunk holds.
    line.SetVertexCount(1 << 30);
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_EQ(kMaxLinePoints, line.GetPositions().size());
    line.SetVertexCount(3);
    EXPECT_TRUE(line.GetVisible());
    log.Clear();
    line.SetPosition(3, Vector3f(7, 7, 7));
    line.SetPosition(-1, Vector3f(7, 7, 7));
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!"));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), line.GetPositions()[i]);
    EXPECT_TRUE(line.IsBoundsDirty());
    line.SetPosition(2, Vector3f(7, 7, 7));
    EXPECT_EQ(Vector3f(7, 7, 7), line.GetPositions()[2]);
}

TEST_F(LineTrailTest, BoundsComeFromThePositionsInTheirSpace)
{
    LineRenderer& line = Make<LineRenderer>(kLineRendererClassID, "LineRenderer");
    line.SetWidth(5, 5);
    line.SetPosition(0, Vector3f(0, 0, 0));
    line.SetPosition(1, Vector3f(10, 0, 0));
    Transform& transform = *QueryTransform(line.GetGameObject());
    transform.SetPosition(Vector3f(1, 2, 3));
    line.UpdateTransformInfo();
    EXPECT_EQ(Vector3f(5, 0, 0), line.GetCachedTransformInfo().worldAABB.GetCenter());
    EXPECT_EQ(Vector3f(5, 0, 0), line.GetCachedTransformInfo().worldAABB.GetExtent()) << "the width does not enlarge the bounds";
    EXPECT_EQ(Vector3f(4, -2, -3), line.GetCachedTransformInfo().localAABB.GetCenter());

    // In local space the line follows its transform, in bounds and in what is drawn.
    line.SetUseWorldSpace(false);
    line.UpdateTransformInfo();
    EXPECT_EQ(Vector3f(6, 2, 3), line.GetCachedTransformInfo().worldAABB.GetCenter());
    EXPECT_EQ(Vector3f(5, 0, 0), line.GetCachedTransformInfo().localAABB.GetExtent());
    line.Render(0, m_Channels);
    const std::vector<LineVertex> strip = DrawnStrip();
    ASSERT_EQ(4u, strip.size());
    // World (1, 2, 3) is camera (3, 2, 4): the first pair lies about it.
    ExpectPosition(Vector3f(3, 2, 4), (strip[0].position + strip[1].position) * 0.5f, "local start moved by the transform");
}

// The line's own stored fields over the caller's values.
struct StoredLine
{
    dynamic_array<Vector3f>* positions;
    LineParameters* parameters;
    bool* worldSpace;
    static const char* GetTypeString() { return "LineRenderer"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class T>
    void Transfer(T& transfer)
    {
        LineStoredForm::TransferLineFields(transfer, *positions, *parameters, *worldSpace);
    }
};

TEST_F(LineTrailTest, StoredLineFieldsKeepTheirOrderAndPadding)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.push_back(Vector3f(1, 2, 3));
    LineParameters parameters;
    parameters.startWidth = 2;
    parameters.endWidth = 0.5f;
    parameters.m_StartColor = ColorRGBA32(1, 2, 3, 4);
    bool worldSpace = true;
    StoredLine stored{&positions, &parameters, &worldSpace};
    const std::vector<uint8_t> bytes = WriteToBytes<false>(stored);
    // Count, one position, two widths, two colours and the flag, the stored
    // form's last byte: no padding follows it.
    ASSERT_EQ(4u + 12 + 8 + 8 + 1, bytes.size());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 28));
    EXPECT_EQ(1, bytes[32]);
    // Byte-swapped, the colour bytes stay in their order.
    const std::vector<uint8_t> swapped = WriteToBytes<true>(stored);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(swapped.begin() + 24, swapped.begin() + 28));
}

TEST_F(LineTrailTest, ATrailRecordsAPointOnceTheObjectMovedTheMinimumDistance)
{
    struct Case
    {
        float step;
        std::vector<size_t> counts;   // after each of six frames
        float minimum = 0.1f;
    };
    const Case cases[] = {
        {1.0f, {1, 2, 3, 4, 5, 6}},
        // Measured from the newest point, not from the previous frame.
        {0.04f, {1, 1, 1, 2, 2, 2}},
        // Only beyond the minimum: a move of exactly the minimum records nothing.
        {0.5f, {1, 1, 2, 2, 3, 3}, 0.5f},
    };
    for (const Case& c : cases)
    {
        TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
        EXPECT_FLOAT_EQ(0.1f, trail.GetMinVertexDistance());
        trail.SetMinVertexDistance(c.minimum);
        std::vector<size_t> counts;
        for (int frame = 0; frame < 6; ++frame)
        {
            Frame(trail, frame * 0.02, Vector3f(c.step * frame, 0, 0));
            counts.push_back(trail.GetPointCount());
        }
        EXPECT_EQ(c.counts, counts) << c.step;
    }
}

TEST_F(LineTrailTest, APointLivesItsTimeAndNotAFrameMore)
{
    TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    EXPECT_FLOAT_EQ(5.0f, trail.GetTime());
    Frame(trail, 10.0, Vector3f(0, 0, 0));
    ASSERT_EQ(1u, trail.GetPointCount());
    Frame(trail, 15.0, Vector3f(0, 0, 0));
    EXPECT_EQ(1u, trail.GetPointCount()) << "a point of 10.0 is alive at 15.0";
    Frame(trail, 15.01, Vector3f(0, 0, 0));
    EXPECT_EQ(0u, trail.GetPointCount());

    // Days into a game a float of the game time steps by 1/16 s; the trail
    // still tells 40 ms from 60 ms.
    trail.SetTime(0.05f);
    const double late = 1.0e6;
    Frame(trail, late, Vector3f(5, 0, 0));
    Frame(trail, late + 0.04, Vector3f(5, 0, 0));
    EXPECT_EQ(1u, trail.GetPointCount());
    Frame(trail, late + 0.06, Vector3f(5, 0, 0));
    EXPECT_EQ(0u, trail.GetPointCount());
}

TEST_F(LineTrailTest, TheStripStartsAtTheObjectAndFadesToItsOldestPoint)
{
    TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    trail.SetStartWidth(2);
    trail.SetEndWidth(0);
    Frame(trail, 0.0, Vector3f(0, 0, 0));
    trail.Render(0, m_Channels);
    EXPECT_TRUE(m_Device->draws.empty()) << "one point draws nothing";
    Frame(trail, 0.1, Vector3f(0, 0, 2));
    // Less than the minimum distance: no new point, but the strip starts here.
    Frame(trail, 0.2, Vector3f(0, 0, 2.05f));
    ASSERT_EQ(2u, trail.GetPointCount());
    trail.Render(0, m_Channels);
    const std::vector<LineVertex> strip = DrawnStrip();
    ASSERT_EQ(4u, strip.size());
    // World (0, 0, 2.05) is camera (2.05, 0, 5): 2 wide at the object,
    // closed at the oldest point.
    ExpectPosition(Vector3f(2.05f, -1, 5), strip[0].position, "at the object");
    ExpectPosition(Vector3f(2.05f, 1, 5), strip[1].position, "at the object");
    ExpectPosition(Vector3f(0, 0, 5), strip[2].position, "at the oldest point");
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), ColorBytes(strip[0].color));
    EXPECT_EQ((std::vector<int>{255, 255, 255, 0}), ColorBytes(strip[2].color)) << "key 3 towards key 4 by 255 / 256";
    // The draw replaces the grown bounds with the drawn points' box, 1 wider on every side.
    EXPECT_EQ(Vector3f(-1, -1, -1), trail.GetTrailBounds().m_Min);
    EXPECT_EQ(Vector3f(1, 1, 3.05f), trail.GetTrailBounds().m_Max);
}

// The points live in a ring that grows, wraps and shrinks: whatever its
// history, the trail hands back exactly the live points, newest first.
TEST_F(LineTrailTest, PointsComeBackNewestFirstAsTheTrailGrowsAndShortens)
{
    TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    trail.SetTime(1e9f);
    int frame = 0;
    auto expectNewestFirst = [&](size_t expected, const char* when) {
        ASSERT_EQ(expected, trail.GetPointCount()) << when;
        // Frame f records x = f: point i is the one of frame (frame - 1 - i).
        for (size_t i = 0; i < expected; ++i)
            ASSERT_EQ(float(frame - 1) - float(i), trail.GetPoint(i).x) << when << ", point " << i;
    };
    struct Step
    {
        int frames;        // frames moving 1 unit each, 0.01 s apart
        float lifetime;    // set before them
        size_t expected;   // live points after them
        const char* when;
    };
    const Step steps[] = {
        {15, 1e9f, 15, "within the first block"},
        {2, 1e9f, 17, "the first growth"},
        {283, 1e9f, 300, "several growths"},
        // Lifetimes of 5 frames (0.045 s: times differ by float rounding)
        // drop all but the last five and give most of the block back.
        {1, 0.045f, 5, "expired down to a few"},
        {40, 0.045f, 5, "wrapping the shrunk ring"},
        {100, 1e9f, 105, "growing again"},
    };
    for (const Step& step : steps)
    {
        trail.SetTime(step.lifetime);
        for (int k = 0; k < step.frames; ++k, ++frame)
            Frame(trail, frame * 0.01, Vector3f(float(frame), 0, 0));
        expectNewestFirst(step.expected, step.when);
    }
}

TEST_F(LineTrailTest, AHostileTrailKeepsAtMostOneChunkOfPoints)
{
    TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    trail.SetMinVertexDistance(0);
    trail.SetTime(1e9f);
    for (int frame = 0; frame < 100000; ++frame)
        Frame(trail, frame * 0.01, Vector3f(frame * 0.001f, 0, 0));
    EXPECT_EQ(kMaxLinePoints, trail.GetPointCount());
    EXPECT_FLOAT_EQ(99999 * 0.001f, trail.GetPoint(0).x) << "the oldest points went first";
}

TEST_F(LineTrailTest, AnAutodestructingTrailDestroysItsObjectOnceItVanishedWhilePlaying)
{
    DelayedCallManager* delayed = static_cast<DelayedCallManager*>(Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    for (bool playing : {false, true})
    {
        SetIsWorldPlaying(playing);
        TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
        const int id = trail.GetGameObject().GetInstanceID();
        trail.SetAutodestruct(true);
        trail.SetTime(1.0f);
        Frame(trail, 0.0, Vector3f(0, 0, 0));
        Frame(trail, 0.1, Vector3f(1, 0, 0));
        EXPECT_TRUE(trail.HadTrail());
        Frame(trail, 0.9, Vector3f(1, 0, 0));
        delayed->Update(DelayedCallManager::kDelayedCallFrame);
        EXPECT_NE(nullptr, Object::IDToPointer(id)) << "two points are a trail";
        // Stopped: the older point expires after 1.0, leaving one.
        Frame(trail, 1.05, Vector3f(1, 0, 0));
        delayed->Update(DelayedCallManager::kDelayedCallFrame);
        EXPECT_EQ(!playing, Object::IDToPointer(id) != nullptr) << playing;
    }
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(delayed);
}

TEST_F(LineTrailTest, ReadingATrailWithoutAutodestructForgetsItHadATrail)
{
    TrailRenderer& trail = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    trail.SetStartWidth(3);
    Frame(trail, 0.0, Vector3f(0, 0, 0));
    Frame(trail, 0.1, Vector3f(1, 0, 0));
    ASSERT_TRUE(trail.HadTrail());
    TrailGradient colors = trail.GetColors();
    colors.keys[2] = ColorRGBA32(9, 8, 7, 6);
    trail.SetColors(colors);
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    trail.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    const std::vector<uint8_t> bytes(array.begin(), array.end());
    TrailRenderer& copy = Make<TrailRenderer>(kTrailRendererClassID, "TrailRenderer");
    Frame(copy, 0.2, Vector3f(0, 0, 0));
    Frame(copy, 0.3, Vector3f(1, 0, 0));
    ASSERT_TRUE(copy.HadTrail());
    const ReadResult result = ReadExactBytes<false>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                                    [&](StreamedBinaryRead<false>& transfer) { copy.VirtualRedirectTransfer(transfer); });
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(bytes.size(), result.endPosition);
    EXPECT_FALSE(copy.HadTrail());
    EXPECT_FLOAT_EQ(3.0f, copy.GetStartWidth());
    EXPECT_EQ((std::vector<int>{9, 8, 7, 6}), ColorBytes(copy.GetColors().keys[2]));
    EXPECT_EQ((std::vector<int>{255, 255, 255, 0}), ColorBytes(copy.GetColors().keys[4]));
}
}  // namespace
