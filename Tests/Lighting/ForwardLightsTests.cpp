// Each object's light choice: main, additive and vertex lights with the fades
// between them, lights folded into spherical harmonics, the vertex-lit
// record, the records' layout in the shared byte buffer, and the constants of
// the base, additive and vertex-light passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Lighting/LightingTestSupport.h"

namespace
{
// One light of a test. The sort key goes into the culled list, while mode, lightmapping and the
// off-screen flag go into the active light.
struct ForwardLightSpec
{
    const char* name;
    LightType type;
    int renderMode;
    float sortKey;
    int lightmappedMode;
    bool offscreen;
};

// A test describes its lights with Build, sets m_Params, and calls Choose to get the object's
// record. The records hold pointers into m_Active.lights, so Build must not run again while a
// block is still in use.
class ForwardLightsTest : public LightTestFixture
{
protected:
    void SetUp() override
    {
        LightTestFixture::SetUp();
        m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_Node.localAABB = m_Node.worldAABB;
        // Gives 27 different non-zero coefficients, 0.01 to 0.27, so that a block whose harmonics
        // were zeroed or mixed up is not taken for plain ambient.
        for (int i = 0; i < 27; ++i)
            m_Params.ambientSH.sh[i] = 0.01f * (i + 1);
    }

    // The active lights of the specs, in order (the first one the camera's main
    // light when mainLight), and the culled list in the same order.
    void Build(const std::vector<ForwardLightSpec>& specs, bool mainLight)
    {
        m_Active.lights.clear();
        m_Culled.clear();
        m_Active.hasMainLight = mainLight;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            const ForwardLightSpec& s = specs[i];
            // Light i stands at (i, 1, -2 - i). The expected position constants in the tests come
            // from this.
            Light& light = MakeLight(s.type, Vector3f(float(i), 1.0f, -2.0f - float(i)), s.name);
            light.SetColor(ColorRGBAf(0.1f * (i + 1), 0.5f, 1.0f - 0.1f * i, 1.0f));
            light.SetRange(6.0f);
            // Called after the setters, so that what it derives reflects the new colour and range.
            light.Precalc();
            ActiveLight active;
            // Used for point lights as well, to fill the active record. It has to come before the
            // next lines, which overwrite three of its fields with the spec's values.
            SetupActiveDirectionalLight(light, active);
            active.renderMode = s.renderMode;
            active.lightmappedMode = s.lightmappedMode;
            active.isOffscreen = s.offscreen;
            m_Active.lights.push_back(active);
            // The culled entry refers to its light by index, so both lists must be filled in step.
            m_Culled.push_back(CulledLight{static_cast<uint32_t>(i), s.sortKey});
        }
    }

    // Appends a record to m_Buffer and returns a reference into it. The buffer may move when it
    // grows, so the reference is good only until the next record is added. Build does not clear
    // the buffer, so later records start at higher offsets.
    const ForwardLightsBlock& Choose()
    {
        const size_t offset = LightManager::FindForwardLightsForObject(m_Buffer, m_Culled.data(), static_cast<int>(m_Culled.size()), m_Active,
                                                                       m_Node, m_Params);
        return GetForwardLightsBlock(m_Buffer, offset);
    }

    static std::vector<std::string> Names(const ForwardLightsBlock& block, bool vertex)
    {
        std::vector<std::string> names;
        const int count = vertex ? block.vertexLightCount : block.addLightCount;
        for (int i = 0; i < count; ++i)
            names.push_back((vertex ? block.GetVertexLight(i) : block.GetAddLight(i))->light->GetName());
        return names;
    }

    // Compares exactly. Folding a light into the harmonics changes at least one coefficient, while
    // an untouched copy of the ambient matches bit for bit.
    bool ShIsAmbient(const ForwardLightsBlock& block) const
    {
        for (int i = 0; i < 27; ++i)
            if (block.sh.sh[i] != m_Params.ambientSH.sh[i])
                return false;
        return true;
    }

    // The active light refers to its light as const, but the pass setup is given a mutable one,
    // hence the cast.
    Light& LightOf(int index) const { return const_cast<Light&>(*m_Active.lights[index].light); }

    VisibleNode m_Node;
    FindForwardLightsParams m_Params;
    ActiveLights m_Active;
    dynamic_array<CulledLight> m_Culled;
    dynamic_array<unsigned char> m_Buffer;
};

const int kAuto = kLightRenderModeAuto;
const int kImportant = kLightRenderModeImportant;
const int kNotImportant = kLightRenderModeNotImportant;
}  // namespace

// With two pixel lights, the second of three close point lights fades between
// its additive pass and the base pass's vertex lights.
TEST_F(ForwardLightsTest, TheLastAutomaticPixelLightFadesIntoTheVertexLights)
{
    Build({{"P0", kLightPoint, kAuto, 10.0f, 0, false}, {"P1", kLightPoint, kAuto, 9.0f, 0, false}, {"P2", kLightPoint, kAuto, 8.5f, 0, false}},
          false);
    m_Params.pixelLightCount = 2;
    const ForwardLightsBlock& block = Choose();
    // The fade compares the last additive light with its neighbours in key order: 0.5 / 1.501,
    // about 0.333. The 0.001 keeps the divisor from being zero when the keys are equal.
    const float t = (9.0f - 8.5f) / (10.0f - 8.5f + 0.001f);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ((std::vector<std::string>{"P0", "P1"}), Names(block, false));
    // P1 is in both lists. The additive pass draws it with the share t and the vertex lights with
    // 1 - t, so its total stays the same while it moves from one class to the other.
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), Names(block, true));
    EXPECT_FLOAT_EQ(t, block.lastAddLightBlend);
    EXPECT_EQ(1.0f, block.lastVertexLightBlend);
    EXPECT_TRUE(ShIsAmbient(block));

    LightManager::SetupForwardBaseLights(block);
    const ColorRGBAf p1 = LightOf(1).GetFinalColor() * (1.0f - t);
    const ColorRGBAf p2 = LightOf(2).GetFinalColor();
    EXPECT_EQ(Vector4f(p1.r, p1.g, p1.b, p1.a), Builtin("vezod_LightColor0"));
    EXPECT_EQ(Vector4f(p2.r, p2.g, p2.b, p2.a), Builtin("vezod_LightColor1"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin("vezod_LightColor2"));
    // P1 and P2 stand at (1, 1, -3) and (2, 1, -4). Each constant holds one coordinate of up to
    // four lights, and the two unused slots are 0.
    EXPECT_EQ(Vector4f(1, 2, 0, 0), Builtin("vezod_4LightPosX0"));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Builtin("vezod_4LightPosY0"));
    EXPECT_EQ(Vector4f(-3, -4, 0, 0), Builtin("vezod_4LightPosZ0"));
    // The factor is 25 divided by the squared range, here 6 * 6 = 36. Unused slots hold 1 instead
    // of 0.
    EXPECT_EQ(Vector4f(25.0f / 36.0f, 25.0f / 36.0f, 1, 1), Builtin("vezod_4LightAtten0"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin("_LightColor0")) << "no main light";
    EXPECT_TRUE(Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keywords::kVertexLightOn));

    LightManager::SetupForwardAddLight(&LightOf(1), block.lastAddLightBlend);
    const ColorRGBAf added = LightOf(1).GetFinalColor() * t;
    EXPECT_EQ(Vector4f(added.r, added.g, added.b, added.a), Builtin("_LightColor0"));
    // The fourth component is 1 for a light with a position. A directional light has 0 there and a
    // direction in the first three.
    EXPECT_EQ(Vector4f(1, 1, -3, 1), Builtin("_WorldSpaceLightPos0"));
    EXPECT_TRUE(Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keywords::kPoint));
}

TEST_F(ForwardLightsTest, LightClassesFollowRenderModesBudgetsAndLightmaps)
{
    struct Case
    {
        const char* what;
        // Listed from the highest sort key to the lowest, which is the order the culled list gets
        // and the order in which the budget is spent.
        std::vector<ForwardLightSpec> lights;
        bool cameraMainLight;
        int flags;
        int pixelLightCount;
        const char* main;
        std::vector<std::string> add;
        std::vector<std::string> vertex;
        // False has two causes: a light was folded into the harmonics, or the record is a
        // vertex-lit one, whose harmonics start from zero instead of the ambient. The vertex-lit
        // case below is false for the second reason.
        bool shIsAmbient;
    };
    const Case cases[] = {
        {"an important light is additive beyond the budget",
         {{"I", kLightPoint, kImportant, 1005, 0, false}, {"A", kLightPoint, kAuto, 5, 0, false}}, false, 0, 0, nullptr, {"I"}, {"A"}, true},
        {"unless the object takes no additive lights",
         {{"I", kLightPoint, kImportant, 1005, 0, false}, {"A", kLightPoint, kAuto, 5, 0, false}}, false, kForwardLightsNoAddLights, 4, nullptr,
         {}, {"I", "A"}, true},
        {"a not-important directional light goes to the harmonics",
         {{"N", kLightDirectional, kNotImportant, -995, 0, false}}, false, 0, 4, nullptr, {}, {}, false},
        {"a not-important point light is never additive",
         {{"N", kLightPoint, kNotImportant, -995, 0, false}}, false, 0, 4, nullptr, {}, {"N"}, true},
        {"the first directional light becomes the main light",
         {{"P", kLightPoint, kAuto, 20, 0, false}, {"D", kLightDirectional, kAuto, 16, 0, false}, {"E", kLightDirectional, kAuto, 8, 0, false}},
         false, 0, 4, "D", {"P", "E"}, {}, true},
        {"the camera's main light is drawn in the base pass only",
         {{"M", kLightDirectional, kAuto, 30, 0, false}, {"P", kLightPoint, kAuto, 20, 0, false}}, true, 0, 4, "M", {"P"}, {}, true},
        {"a lightmapped object keeps its main light and gets no vertex or harmonic lights",
         {{"M", kLightDirectional, kAuto, 30, 1, false}, {"P", kLightPoint, kAuto, 20, 0, false}, {"Q", kLightPoint, kAuto, 10, 1, false},
          {"E", kLightDirectional, kAuto, 5, 1, false}},
         true, kForwardLightsLightmapped, 0, "M", {}, {}, true},
        {"a realtime-only main light on a lightmapped object is also additive",
         {{"M", kLightDirectional, kAuto, 30, 0, false}, {"P", kLightPoint, kAuto, 20, 0, false}}, true, kForwardLightsLightmapped, 1, "M",
         {"M"}, {}, true},
        {"a fifth local vertex candidate goes to the harmonics",
         {{"A", kLightPoint, kAuto, 9, 0, false}, {"B", kLightPoint, kAuto, 8, 0, false}, {"C", kLightPoint, kAuto, 7, 0, false},
          {"D", kLightPoint, kAuto, 6, 0, false}, {"E", kLightPoint, kAuto, 5, 0, false}},
         false, 0, 0, nullptr, {}, {"A", "B", "C", "D"}, false},
        {"off-screen lights do not light per-pixel objects",
         {{"On", kLightPoint, kAuto, 9, 0, false}, {"Off", kLightPoint, kAuto, 8, 0, true}}, false, 0, 4, nullptr, {"On"}, {}, true},
        {"but do light vertex-lit ones",
         {{"On", kLightPoint, kAuto, 9, 0, false}, {"Off", kLightPoint, kAuto, 8, 0, true}}, false, kForwardLightsVertexLit, 4, nullptr, {},
         {"On", "Off"}, false},
        {"with no lights only the main light and the ambient remain", {}, false, 0, 4, nullptr, {}, {}, true},
    };
    m_Node.litByExtraLights = true;
    for (const Case& c : cases)
    {
        Build(c.lights, c.cameraMainLight);
        m_Params.flags = c.flags;
        m_Params.pixelLightCount = c.pixelLightCount;
        // The block belongs to this case alone; the next round adds another record to the same
        // buffer and rebuilds the lights it points to.
        const ForwardLightsBlock& block = Choose();
        // A missing main light is turned into an empty string on both sides, so a null on either
        // side shows up as a readable difference.
        EXPECT_EQ(c.main != nullptr ? std::string(c.main) : std::string(), block.mainLight ? block.mainLight->light->GetName() : "") << c.what;
        EXPECT_EQ(c.add, Names(block, false)) << c.what;
        EXPECT_EQ(c.vertex, Names(block, true)) << c.what;
        EXPECT_EQ(c.shIsAmbient, ShIsAmbient(block)) << c.what;
        // With fewer than two lights there is no neighbour to fade against, so both blends must
        // stay at 1, which is full strength.
        if (c.lights.size() < 2)
        {
            EXPECT_EQ(1.0f, block.lastAddLightBlend) << c.what;
            EXPECT_EQ(1.0f, block.lastVertexLightBlend) << c.what;
        }
    }
}

// The fade light's copy among the vertex lights can push the fourth one out:
// the count stays 4 and the last vertex light's fade moves to the third.
TEST_F(ForwardLightsTest, TheFadeLightsCopyPushesTheFourthVertexLightOut)
{
    Build({{"A", kLightPoint, kAuto, 10.0f, 0, false},
           {"B", kLightPoint, kAuto, 9.5f, 0, false},
           {"C", kLightPoint, kAuto, 9.0f, 0, false},
           {"D", kLightPoint, kAuto, 8.0f, 0, false},
           {"E", kLightPoint, kAuto, 7.0f, 0, false},
           {"F", kLightPoint, kAuto, 6.5f, 0, false},
           {"G", kLightPoint, kAuto, 5.0f, 0, false}},
          false);
    m_Params.pixelLightCount = 2;
    const ForwardLightsBlock& block = Choose();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(block, false));
    // Two pixel lights leave C, D, E and F for the four vertex slots. The copy of the fading light
    // B goes in front, so F drops out and E becomes the last.
    EXPECT_EQ((std::vector<std::string>{"B", "C", "D", "E"}), Names(block, true));
    EXPECT_FLOAT_EQ((9.5f - 9.0f) / (10.0f - 9.0f + 0.001f), block.lastAddLightBlend);
    // The last vertex light is E, at position 4 between D and F.
    EXPECT_FLOAT_EQ((7.0f - 6.5f) / (8.0f - 6.5f + 0.001f), block.lastVertexLightBlend);
    EXPECT_FALSE(ShIsAmbient(block)) << "G goes to the harmonics";
}

TEST_F(ForwardLightsTest, RecordsAreFoundFromTheirOffsetsInTheSharedBuffer)
{
    std::vector<ForwardLightSpec> specs;
    const char* names[10] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"};
    for (int i = 0; i < 10; ++i)
        specs.push_back({names[i], kLightPoint, kAuto, 10.0f - i, 0, false});
    Build(specs, false);

    // A vertex-lit record of 8 lights, then records that start at odd offsets.
    const size_t vertexLit = LightManager::FindVertexLightsForObject(m_Buffer, m_Culled.data(), 10, m_Active, m_Node);
    EXPECT_EQ(0u, vertexLit);
    EXPECT_EQ(8, GetVertexLitRecordCount(m_Buffer, vertexLit));
    // One stray byte makes the buffer's size odd, so the next records cannot rely on starting at
    // an aligned place.
    m_Buffer.push_back(0xAB);
    // Starts at the eighth culled light and takes two, so entry 1 of this record is light 8.
    const size_t small = LightManager::FindVertexLightsForObject(m_Buffer, m_Culled.data() + 7, 2, m_Active, m_Node);
    m_Params.pixelLightCount = 1;
    const size_t forward = LightManager::FindForwardLightsForObject(m_Buffer, m_Culled.data(), 3, m_Active, m_Node, m_Params);
    m_Params.flags = kForwardLightsVertexLit;
    // All four records are appended before any is read. Offsets stay valid while the buffer grows,
    // whereas a reference taken earlier could be left dangling.
    const size_t forwardVertexLit = LightManager::FindForwardLightsForObject(m_Buffer, m_Culled.data(), 10, m_Active, m_Node, m_Params);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(&m_Active.lights[i], GetVertexLitRecordLight(m_Buffer, vertexLit, i));
    EXPECT_EQ(2, GetVertexLitRecordCount(m_Buffer, small));
    EXPECT_EQ(&m_Active.lights[8], GetVertexLitRecordLight(m_Buffer, small, 1));
    // The returned offset already includes the padding needed after the odd byte, so the block can
    // be used in place as a struct.
    EXPECT_EQ(0u, forward % alignof(ForwardLightsBlock));
    const ForwardLightsBlock& block = GetForwardLightsBlock(m_Buffer, forward);
    EXPECT_EQ((std::vector<std::string>{"L0"}), Names(block, false));
    EXPECT_EQ((std::vector<std::string>{"L1", "L2"}), Names(block, true));
    const ForwardLightsBlock& eight = GetForwardLightsBlock(m_Buffer, forwardVertexLit);
    // The pixel light budget is still 1, but a vertex-lit record has no additive lights.
    EXPECT_EQ(0, eight.addLightCount);
    EXPECT_EQ(8, eight.vertexLightCount);
    EXPECT_EQ(&m_Active.lights[7], eight.GetVertexLight(7));
    for (float value : eight.sh.sh)
        EXPECT_EQ(0.0f, value) << "vertex-lit harmonics start from zero";
    // The light pointers lie directly behind the block, and nothing follows the last one. Code
    // that computes a record's size has to count them in.
    EXPECT_EQ(forwardVertexLit + sizeof(ForwardLightsBlock) + 8 * sizeof(void*), m_Buffer.size());
}

// A directional light folded into the harmonics is brightest from the light:
// evaluated on a fine sphere grid, the maximum lies towards the light.
TEST_F(ForwardLightsTest, ADirectionalLightInTheHarmonicsIsBrightestTowardsTheLight)
{
    Light& light = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "Sun");
    const Vector3f forward = Normalize(Vector3f(0.4f, -0.8f, 0.3f));
    // Turns the light's default +z axis onto the wanted direction: the axis is the cross product
    // of the two and the angle is the arc cosine of their dot product, which is simply forward.z.
    // This works because forward is not parallel to z.
    const Vector3f axis = Normalize(Cross(Vector3f(0, 0, 1), forward));
    QueryTransform(light.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(axis, std::acos(forward.z)));
    light.Precalc();
    ForwardLightsBlock block;
    // AddLightToSH adds to what is already there, so the harmonics must be cleared first.
    block.sh.SetZero();
    AddLightToSH(m_Node, light, &block, 1.0f);

    Vector3f best(0, 0, 0);
    float bestValue = -1e30f, opposite = 0.0f;
    // 360 steps around and 180 from pole to pole give a grid of one degree. The 0.999 demanded
    // below allows about 2.5 degrees, so the grid is fine enough.
    const int steps = 360;
    for (int i = 0; i <= steps / 2; ++i)
    {
        const double theta = M_PI * i / (steps / 2);
        for (int j = 0; j < steps; ++j)
        {
            const double phi = 2.0 * M_PI * j / steps;
            const Vector3f n(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)));
            // The order has to match the order of the coefficients. Nine of the 27 values are
            // used, which is one colour channel. The polynomials have no normalising factors of
            // their own, so the coefficients must already contain them.
            const float polynomial[9] = {1.0f, n.y, n.z, n.x, n.x * n.y, n.y * n.z, 3.0f * n.z * n.z - 1.0f, n.x * n.z, n.x * n.x - n.y * n.y};
            float value = 0.0f;
            for (int k = 0; k < 9; ++k)
                value += block.sh.sh[k] * polynomial[k];
            if (value > bestValue)
            {
                bestValue = value;
                best = n;
            }
            // Within about 0.8 degrees of the direction the light travels in, that is, on the side
            // facing away from it. If several grid points qualify, the last one is kept.
            if (Dot(n, forward) > 0.9999f)
                opposite = value;
        }
    }
    EXPECT_GT(Dot(best, -forward), 0.999f) << best.x << " " << best.y << " " << best.z;
    EXPECT_GT(bestValue, 0.0f);
    EXPECT_LT(opposite, bestValue * 0.2f);
}

TEST_F(ForwardLightsTest, LocalLightsInTheHarmonicsAreAttenuatedAndSpreadOverLargeObjects)
{
    Light& light = MakeLight(kLightPoint, Vector3f(0, 3, 0), "P");
    light.SetRange(6.0f);
    light.Precalc();
    struct Case
    {
        float extent;
        float attenuation;
    };
    // The light is 3 units from the object, so the squared distance is 9 and the result is 1 / (1
    // + 6.25), about 0.138.
    const float near = 1.0f / (1.0f + 25.0f / 36.0f * 9.0f);
    // Extents of 4 per axis: e² = 48 beyond the range² of 36.
    const Case cases[] = {{0.5f, near}, {4.0f, 1.0f / (1.0f + 25.0f / 36.0f * 48.0f) * 36.0f / 48.0f}};
    for (const Case& c : cases)
    {
        // With extents of 0.5 the squared extent is 0.75, below the squared distance of 9, so the
        // distance counts. With extents of 4 it is 3 * 16 = 48 and replaces the 9. As 48 also
        // exceeds the squared range, the result is scaled by 36 / 48, giving about 0.022.
        m_Node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(c.extent, c.extent, c.extent));
        ForwardLightsBlock block;
        block.sh.SetZero();
        AddLightToSH(m_Node, light, &block, 0.5f);
        SphericalHarmonicsL2 expected;
        expected.SetZero();
        // The light is straight above the object, so it must act like a directional light from +y.
        // Its colour is scaled by the attenuation and by the weight 0.5 passed in above.
        expected.AddDirectionalLight(Vector3f(0, 1, 0), light.GetFinalColor() * (c.attenuation * 0.5f));
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(expected.sh[i], block.sh.sh[i], 1e-6f) << c.extent << " coefficient " << i;
    }
}

TEST_F(ForwardLightsTest, BaseAndVertexPassConstants)
{
    // The main directional light: direction towards it, keyword and colour.
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "Sun");
    // A quarter turn about x takes the +z axis to -y, so the light shines downwards and the
    // direction towards it is +y.
    QueryTransform(sun.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.1415927f / 2.0f));
    sun.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    sun.SetIntensity(2.0f);
    ActiveLights active;
    const Light* lights[1] = {&sun};
    AddDirectionalLights(lights, 1, active);
    ForwardLightsBlock block;
    block.sh.SetZero();
    block.mainLight = &active.lights[0];
    // This block stands alone, with no light pointers stored behind it, so both counts must be 0
    // or the setup would read past its end.
    block.addLightCount = block.vertexLightCount = 0;
    block.lastAddLightBlend = block.lastVertexLightBlend = 1.0f;
    // Switched on beforehand, so the check further down proves that the setup turns the keyword
    // off and does not merely leave it alone.
    Rizuzev::g_SharedPassContext->GetKeywords().Enable(keywords::kVertexLightOn);
    LightManager::SetupForwardBaseLights(block);
    const Vector4f towards = Builtin("_WorldSpaceLightPos0");
    EXPECT_NEAR(0.0f, towards.x, 1e-6f);
    EXPECT_NEAR(1.0f, towards.y, 1e-6f) << "the light shines down from above";
    EXPECT_NEAR(0.0f, towards.z, 1e-6f);
    EXPECT_EQ(0.0f, towards.w);
    // Intensity 2 multiplies all four components, alpha included: (1, 0.5, 0.25, 1) becomes (2, 1,
    // 0.5, 2).
    EXPECT_EQ(Vector4f(2.0f, 1.0f, 0.5f, 2.0f), Builtin("_LightColor0"));
    EXPECT_TRUE(Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keywords::kDirectional));
    EXPECT_FALSE(Rizuzev::g_SharedPassContext->GetKeywords().IsEnabled(keywords::kVertexLightOn)) << "no vertex lights";

    // Vertex lights of active lights carry their fades.
    Light& lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3), "Lamp");
    lamp.SetColor(ColorRGBAf(0.8f, 0.4f, 0.2f, 0.5f));
    lamp.Precalc();
    ActiveLight faded;
    SetupActiveDirectionalLight(lamp, faded);
    // Set after the setup call, so that the call cannot overwrite it.
    faded.fade = 0.5f;
    const ActiveLight* vertexLights[2] = {&faded, &active.lights[0]};
    LightManager::SetupVertexLights(2, vertexLights, *Rizuzev::g_SharedPassContext);
    // The fade of 0.5 halves red, green and blue. The fourth component is 1 whatever the light's
    // alpha, unlike in the base pass, where the alpha is carried through.
    EXPECT_EQ(Vector4f(0.4f, 0.2f, 0.1f, 1.0f), Builtin("vezod_LightColor0"));
    EXPECT_EQ(Vector4f(2.0f, 1.0f, 0.5f, 1.0f), Builtin("vezod_LightColor1"));
    EXPECT_EQ(2.0f, Builtin("vezod_VertexLightParams").x);
}
