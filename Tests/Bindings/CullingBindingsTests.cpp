// LOD groups, culling groups and gradients as scripts see them: SetLODs rules,
// a culling group of 10,000 spheres culled by a real camera against a
// brute-force sphere reference, the index refusals, and Gradient.Evaluate
// against the core gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Cases build native objects, pass their script wrappers to a static probe in the script assembly
// and check the text it returns, along with the captured log or the native object's state. The
// runtime is started once for the suite. There is no TearDown, so a case that creates game objects
// destroys them itself at its end.
class CullingBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // The caller casts the result, so classID has to name the type it casts to.
    Vezod::Component& Add(Vezod::GameObject& gameObject, int classID)
    {
        std::string error;
        Vezod::Component* component = AddComponent(gameObject, classID, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *component;
    }
    static MonoObject* Wrap(Object& object) { return Scripting::ScriptingWrapperFor(&object); }

    // Empty fields between separators are kept, but a trailing separator adds no part and an empty
    // text gives none: "a||b" splits into three, "a|" into one. Callers that index several fields
    // check the size first.
    std::vector<std::string> Split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::stringstream stream(text);
        std::string part;
        while (std::getline(stream, part, separator))
            parts.push_back(part);
        return parts;
    }
};

TEST_F(CullingBindings, SetLODsClampsRefusesAndKeepsThePreviousLevels)
{
    Vezod::GameObject& groupObject = NewGameObject("LOD group");
    LODGroup& group = static_cast<LODGroup&>(Add(groupObject, kLODGroupClassID));
    Vezod::GameObject& rendererObject = NewGameObject("LOD renderer");
    Renderer& renderer = static_cast<Renderer&>(Add(rendererObject, kMeshRendererClassID));
    // The capture has to exist before the probe runs, since the refusals are reported to the log
    // and not in the returned text.
    LogCapture log;
    const std::vector<std::string> results = Split(CallProbe("LODGroupSetLODs", Wrap(group), Wrap(renderer)), '|');
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(results[0], "8");
    // 1.5 is stored as 1; a null renderer is kept as an empty entry.
    EXPECT_EQ(results[1], "1/2 0.3/0 0/0");
    // (0.5, 0.5) is refused: the previous levels stay.
    EXPECT_EQ(results[2], "1/2 0.3/0 0/0");
    EXPECT_EQ(results[3], "ArgumentException:Duration must be positive.");
    EXPECT_EQ(results[4], "0.25");
    EXPECT_EQ(results[5], "CrossFade,True,4,2");
    EXPECT_EQ(results[6], "False");
    EXPECT_TRUE(log.Contains("SetLODs: Attempting to set more then the maximum number of LODS (8) clamping"));
    EXPECT_TRUE(log.Contains(
        "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level."));
    // Read from the component itself: three levels, as many as the entries in results[1], so the
    // refused call left the native side alone too.
    EXPECT_EQ(group.GetLODCount(), 3);
    EXPECT_EQ(group.GetFadeMode(), LODGroup::kLODFadeModeCrossFade);
    DestroyObjectHighLevel(&groupObject);
    DestroyObjectHighLevel(&rendererObject);
}

// A sphere of the probe's grid, as the script lays it out.
Vector4f ProbeSphere(int i)
{
    // The divisions are integer ones, giving 10 layers of 10 rows of 100 spheres. Sphere 1234 has
    // x = 34 - 50 = -16, y = 2 - 5 = -3, z = 12 - 30 = -18 and radius 0.25 + 2 * 0.1 = 0.45. The
    // script must use the same formula, because spheres are compared by index.
    return Vector4f(float((i % 100) - 50), float(((i / 100) % 10) - 5), float((i / 1000) * 12 - 30), 0.25f + (i % 7) * 0.1f);
}

TEST_F(CullingBindings, TenThousandScriptSpheresMatchTheBruteForceReference)
{
    Vezod::GameObject& cameraObject = NewGameObject("Culling camera");
    Camera& camera = static_cast<Camera&>(Add(cameraObject, kCameraClassID));
    // The far distance exceeds the outer band limit of 60 used below, so the distance bands can
    // hide spheres that the far plane would let through.
    camera.SetFar(100.0f);
    // Without a display table the camera disables itself; a standalone cull
    // culls it all the same.
    ASSERT_EQ(CallProbe("CullingGroupStart", Wrap(camera)), "True,True");
    CullResults results;
    camera.StandaloneCull(nullptr, "", results);
    SyncFenceCullResults(results);
    // The reference tests against the planes this cull used, so it needs no frustum calculation of
    // its own.
    const Plane* planes = results.sceneCullParameters.cullingPlanes;

    const std::vector<std::string> parts = Split(CallProbe("CullingGroupStates"), '|');
    ASSERT_EQ(parts.size(), 3u);
    const std::vector<std::string> counts = Split(parts[0], ',');
    ASSERT_TRUE(results.isValid);
    // One character per sphere: the digit is its distance band, plus 4 when it is visible. '5' is
    // a visible sphere in band 1, '2' an invisible one in band 2.
    const std::string& states = parts[2];
    ASSERT_EQ(states.size(), 10000u);
    int visible = 0, changedInvisible = 0, ambiguous = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const Vector4f s = ProbeSphere(i);
        // Squared distance from the origin less the squared radius, compared with 30 and 60
        // squared. Sphere 0 at (-50, -5, -30) with radius 0.25 gives 3425 - 0.0625 = 3424.9375,
        // which is band 1.
        const double value = double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z - double(s.w) * s.w;
        const int band = (value > 900.0 ? 1 : 0) + (value > 3600.0 ? 1 : 0);
        bool inside = true, close = false;
        for (int p = 0; p < 6; ++p)
        {
            const double d = double(planes[p].normal.x) * s.x + double(planes[p].normal.y) * s.y + double(planes[p].normal.z) * s.z +
                             planes[p].distance;
            // A sphere is out only when it lies wholly behind some plane; one that straddles a
            // plane still counts as inside.
            inside = inside && d >= -s.w;
            close = close || std::fabs(d + s.w) < 1e-3;
        }
        const bool expectVisible = inside && band < 2;
        EXPECT_EQ(states[i] - '0' - (states[i] >= '4' ? 4 : 0), band) << i;
        // Within a thousandth of touching a plane, rounding may decide either way, so only the
        // visibility check is skipped. The band was already checked above, and the number of
        // skipped spheres becomes the tolerance for the event counts.
        if (close)
        {
            ++ambiguous;
            continue;
        }
        EXPECT_EQ(states[i] >= '4', expectVisible) << i;
        visible += expectVisible ? 1 : 0;
        // An invisible sphere in band 0 is left out because it is expected to raise no event.
        changedInvisible += !expectVisible && band != 0 ? 1 : 0;
    }
    // These bounds keep the comparison meaningful: enough spheres must be seen, and few enough
    // skipped that the tolerance stays small.
    EXPECT_GT(visible, 500);
    EXPECT_LT(ambiguous, 50);
    // Events: the visible ones first, then the invisible ones whose band moved.
    EXPECT_NEAR(std::stoi(counts[0]), visible, ambiguous);
    EXPECT_NEAR(std::stoi(counts[1]), changedInvisible, ambiguous);
    EXPECT_EQ(counts[0], counts[2]);

    // Moved far behind the camera: every visible sphere reports its loss.
    CallProbe("CullingGroupMoveAway");
    // The moved spheres are judged only by another cull, so the states are read again after it.
    CullResults again;
    camera.StandaloneCull(nullptr, "", again);
    SyncFenceCullResults(again);
    const std::vector<std::string> after = Split(Split(CallProbe("CullingGroupStates"), '|')[0], ',');
    EXPECT_EQ(after[0], "0");
    EXPECT_EQ(after[2], "0");
    // Invisible spheres whose band moves are counted here as well, so this is a lower bound and
    // not an exact number.
    EXPECT_GT(std::stoi(after[1]), visible - ambiguous);

    const std::vector<std::string> refusals = Split(CallProbe("CullingGroupRefusals"), '|');
    ASSERT_EQ(refusals.size(), 6u);
    EXPECT_EQ(refusals[0], "IndexOutOfRangeException:Sphere index is out of range.");
    EXPECT_EQ(refusals[1], "IndexOutOfRangeException:firstIndex must not be negative.");
    EXPECT_EQ(refusals[2], "IndexOutOfRangeException:Sphere index is out of range.");
    // Disposed (twice, harmlessly): a negative index is still refused first.
    EXPECT_EQ(refusals[3], "IndexOutOfRangeException:Sphere index is out of range.");
    EXPECT_EQ(refusals[4], "NullReferenceException:GetRef");
    EXPECT_EQ(refusals[5], "NullReferenceException:GetRef");
    // Disposing the group must also have taken it out of the manager's list.
    EXPECT_EQ(GetCullingGroupManager().GetGroupCount(), 0);
    DestroyObjectHighLevel(&cameraObject);
}

TEST_F(CullingBindings, GradientEvaluatesLikeTheCoreGradient)
{
    GradientNEW core;
    // These keys have to equal the ones the script sets, as the results are compared value by
    // value.
    const GradientNEW::ColorKey colors[2] = {GradientNEW::ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f),
                                             GradientNEW::ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
    const GradientNEW::AlphaKey alphas[2] = {GradientNEW::AlphaKey(1.0f, 0.0f), GradientNEW::AlphaKey(0.2f, 1.0f)};
    core.SetKeys(colors, 2, alphas, 2);
    LogCapture log;
    const std::vector<std::string> results = Split(CallProbe("GradientCalls"), '|');
    ASSERT_EQ(results.size(), 9u);
    // Entry i belongs to field i of the probe's text. Time 0 fills the first two entries, which is
    // why those two fields must agree.
    const float times[6] = {0.0f, 0.0f, 0.3f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
    {
        // The core result has 8 bits per channel, so the script's floats are expected on the same
        // steps: a channel of 128 must read back as 128 / 255, about 0.50196, not 0.5.
        const ColorRGBA32 c = core.Evaluate(times[i]);
        std::istringstream values(results[i]);
        float r, g, b, a;
        values >> r >> g >> b >> a;
        EXPECT_FLOAT_EQ(r, c.r / 255.0f) << i;
        EXPECT_FLOAT_EQ(g, c.g / 255.0f) << i;
        EXPECT_FLOAT_EQ(b, c.b / 255.0f) << i;
        EXPECT_FLOAT_EQ(a, c.a / 255.0f) << i;
    }
    EXPECT_EQ(results[0], results[1]);
    // Nine colour keys are refused; the two keys stay, read back with alpha 1.
    EXPECT_EQ(results[6], "2 1 1 1");
    EXPECT_TRUE(log.Contains("Max number of color keys is 8 (given 9)"));
    EXPECT_TRUE(log.Contains("SetKeys: Invalid input ColorKey array"));
    EXPECT_EQ(results[8], "2");
}
}  // namespace
