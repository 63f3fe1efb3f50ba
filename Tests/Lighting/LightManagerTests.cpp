// The light registry: membership follows enabled lights on active game objects
// in order of addition, queries by type and layer, and the search for the
// brightest directional light (the render settings' sun when none is set).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Lighting/LightingTestSupport.h"

namespace
{
// Drives the light registry through lights built by the fixture and compares the results mostly by
// name, so a failure prints readable names in their order. The first test takes one registry
// through a chain of changes, and each expectation there depends on the steps before it. The
// second sets up its lights once and runs a table of queries over them. The third builds and
// destroys a set of lights for each table row, since a leftover light would compete in the next
// row.
class LightManagerTest : public LightTestFixture
{
protected:
    // Walks the linked list from front() until end(), which marks the stop and is not read as a
    // light.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        const LightManager::LightList& lights = GetLightManager().GetAllLights();
        for (const Light::LightListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
            names.push_back(node->GetData()->GetName());
        return names;
    }

    // Keeps the order of the query's result, so comparing names checks the order too.
    static std::vector<std::string> Names(const dynamic_array<Light*>& lights)
    {
        std::vector<std::string> names;
        for (Light* light : lights)
            names.push_back(light->GetName());
        return names;
    }
};
}  // namespace

TEST_F(LightManagerTest, MembershipFollowsEnabledLightsOnActiveObjectsInOrderOfAddition)
{
    Light& a = MakeLight(kLightPoint, Vector3f(0, 0, 0), "A");
    Light& b = MakeLight(kLightSpot, Vector3f(0, 0, 0), "B");
    Light& c = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "C");
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Listed());
    EXPECT_EQ(3u, GetLightManager().GetLightCount());

    // A is first in the list here, so a move to the end shows in the order, and the unchanged
    // count rules out a second entry.
    GetLightManager().AddLight(&a);
    EXPECT_EQ((std::vector<std::string>{"B", "C", "A"}), Listed()) << "adding a listed light moves it to the end";
    EXPECT_EQ(3u, GetLightManager().GetLightCount());

    b.SetEnabled(false);
    EXPECT_EQ((std::vector<std::string>{"C", "A"}), Listed());
    GetLightManager().RemoveLight(&b);
    EXPECT_EQ((std::vector<std::string>{"C", "A"}), Listed()) << "removing an unlisted light changes nothing";
    EXPECT_EQ(2u, GetLightManager().GetLightCount());

    // C leaves although its own enabled flag was not set: the state of its game object counts as
    // well.
    c.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ((std::vector<std::string>{"A"}), Listed());
    // B stood ahead of A before it was disabled; it rejoins behind A instead of taking its old
    // place back.
    b.SetEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Listed());
    // The reference a must not be used after this call.
    DestroyGameObjectHierarchy(a.GetGameObject());
    EXPECT_EQ((std::vector<std::string>{"B"}), Listed());
    EXPECT_EQ(1u, GetLightManager().GetLightCount());
}

TEST_F(LightManagerTest, LightsOfATypeWhoseCullingMaskHoldsTheLayer)
{
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "P1").SetCullingMask(1u << 3);
    MakeLight(kLightSpot, Vector3f(0, 0, 0), "S1").SetCullingMask(~0u);
    // The unsigned 1u lets the shift reach bit 31, the highest layer of a 32-bit mask.
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "P2").SetCullingMask((1u << 3) | (1u << 31));
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "P3").SetCullingMask(0u);
    struct Case
    {
        LightType type;
        int layer;
        std::vector<std::string> expected;
    };
    // Layer 5 separates the two filters: S1 holds it, but no point light does. Layer 40 lies
    // beyond the mask's 32 bits and must match nothing.
    const Case cases[] = {
        {kLightPoint, 3, {"P1", "P2"}}, {kLightPoint, 31, {"P2"}}, {kLightPoint, 5, {}},
        {kLightSpot, 5, {"S1"}},        {kLightDirectional, 3, {}}, {kLightPoint, 40, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Names(GetLightManager().GetLights(c.type, c.layer))) << c.type << " layer " << c.layer;
}

TEST_F(LightManagerTest, TheBrightestDirectionalLight)
{
    struct LightSpec
    {
        const char* name;
        ColorRGBAf color;
        float intensity;
        int shadows;
        LightRenderMode mode;
        bool lightmappedBakedOnly;
    };
    const ColorRGBAf white(1, 1, 1, 1), black(0, 0, 0, 1);
    struct Case
    {
        const char* what;
        std::vector<LightSpec> lights;
        // In both expectations nullptr means that no light may be found.
        const char* brightest;            // onlyRenderable false
        const char* brightestRenderable;  // onlyRenderable true
    };
    // In the green row a plain sum of the channels would pick R (1 against 0.6), so G wins only if
    // green is weighted more than 1 / 0.6, about 1.67 times, as much as red. With onlyRenderable,
    // a black light of intensity 1 is still found, while a white one of intensity 0.0005 is not.
    const Case cases[] = {
        {"equally bright: the first", {{"A", white, 1, 0, kLightRenderModeAuto, false}, {"B", white, 1, 0, kLightRenderModeAuto, false}}, "A", "A"},
        {"a shadowed light of a quarter of the brightness still wins",
         {{"A", white, 1, 0, kLightRenderModeAuto, false}, {"B", white, 0.25f, 2, kLightRenderModeAuto, false}}, "B", "B"},
        {"not important never wins", {{"A", white, 8, 0, kLightRenderModeNotImportant, false}}, nullptr, nullptr},
        {"a black light beats none", {{"A", black, 1, 0, kLightRenderModeAuto, false}}, "A", "A"},
        {"green counts most", {{"R", ColorRGBAf(1, 0, 0, 1), 1, 0, kLightRenderModeAuto, false}, {"G", ColorRGBAf(0, 0.6f, 0, 1), 1, 0, kLightRenderModeAuto, false}},
         "G", "G"},
        {"a dark light and a baked-only lightmapped light",
         {{"Dim", white, 0.0005f, 0, kLightRenderModeAuto, false}, {"Baked", white, 1, 0, kLightRenderModeAuto, true}}, "Baked", nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<Vezod::GameObject*> made;
        for (const LightSpec& spec : c.lights)
        {
            // Lights are made in the order of the row, which decides the tie between equally
            // bright ones.
            Light& light = MakeLight(kLightDirectional, Vector3f(0, 0, 0), spec.name);
            light.SetColor(spec.color);
            light.SetIntensity(spec.intensity);
            light.SetShadows(spec.shadows);
            light.SetRenderMode(spec.mode);
            if (spec.lightmappedBakedOnly)
            {
                light.SetLightmapping(Light::kLightmappingBakedOnly);
                light.SetActuallyLightmapped(true);
            }
            made.push_back(&light.GetGameObject());
        }
        // A brighter light of another type is no candidate.
        MakeLight(kLightPoint, Vector3f(0, 0, 0), "Point").SetIntensity(8.0f);
        Light* found = FindBrightestDirectionalLight(false);
        Light* renderable = FindBrightestDirectionalLight(true);
        EXPECT_EQ(c.brightest != nullptr ? std::string(c.brightest) : "none", found != nullptr ? found->GetName() : "none") << c.what;
        EXPECT_EQ(c.brightestRenderable != nullptr ? std::string(c.brightestRenderable) : "none", renderable != nullptr ? renderable->GetName() : "none")
            << c.what;
        // The sun must match the search without the renderable filter: in the last row it is
        // Baked, although the renderable search finds nothing.
        EXPECT_EQ(found, m_Settings->GetSun()) << c.what << ": the sun when none is set";
        // The list holds instance IDs, so each is looked up and skipped if its object is gone.
        // Without this cleanup, B of the second row would be found in the third, which expects
        // none.
        for (int id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id))
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        m_GameObjects.clear();
    }

    // A designated sun wins over the brightest.
    Light& bright = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "Bright");
    // A point light is never a result of the directional search, so getting it back proves that
    // the stored ID was used.
    Light& designated = MakeLight(kLightPoint, Vector3f(0, 0, 0), "Designated");
    m_Settings->SetSunInstanceID(designated.GetInstanceID());
    EXPECT_EQ(&designated, m_Settings->GetSun());
    // ID 0 means that no sun is set, which brings the search back; Bright is the only directional
    // light left to find.
    m_Settings->SetSunInstanceID(0);
    EXPECT_EQ(&bright, m_Settings->GetSun());
}
