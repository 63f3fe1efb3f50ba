// Sprites as scripts see them: Sprite.Create and its refusals, rectangles,
// mesh and UVs, geometry replaced only where the sprite allows it, a sprite
// renderer's sprite and colour, and the nine-slice helpers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> SplitResults(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '|'))
        parts.push_back(part);
    return parts;
}

TEST(SpriteBindings, ScriptsCreateReadAndOverrideSprites)
{
    StartBindingsRuntime();
    Vezod::GameObject& gameObject = NewGameObject("Sprite holder");
    std::string error;
    Vezod::Component* renderer = AddComponent(gameObject, kSpriteRendererClassID, nullptr, &error);
    ASSERT_NE(nullptr, renderer) << error;
    LogCapture log;
    const std::vector<std::string> r = SplitResults(CallProbe("SpriteCalls", Scripting::ScriptingWrapperFor(renderer)));
    ASSERT_EQ(17u, r.size()) << CallProbe("SpriteCalls", Scripting::ScriptingWrapperFor(renderer));
    EXPECT_EQ("64 x 64 at 100, 4 vertices, 6 indices", r[0]);
    EXPECT_EQ("ArgumentException:Could not create sprite (0.000000, 0.000000, 65.000000, 64.000000) from a 64x64 texture.", r[1]);
    EXPECT_EQ("null", r[2]);
    EXPECT_EQ("VezodException:Sprite is not packed.", r[3]);
    EXPECT_EQ("False", r[4]);
    EXPECT_EQ("4:1,1:True", r[5]);
    EXPECT_EQ("6,8", r[6]);
    // A full-rect sprite refuses new geometry with an error and keeps its quad.
    EXPECT_EQ("4", r[7]);
    EXPECT_TRUE(log.Contains("Not allowed to override geometry on sprite ''"));
    // A sprite made as tight (here too small for it, still a quad) takes it:
    // (16, 0) pixels is (0.5, -0.5) units around the centre at 16 per unit.
    EXPECT_EQ("3,3,0.5,-0.5", r[8]);
    EXPECT_EQ("0.32,0.32,0.1", r[9]);
    EXPECT_EQ("32,32,5,64", r[10]);
    EXPECT_EQ("True", r[11]);
    EXPECT_EQ("0.5,0.25", r[12]);
    EXPECT_EQ("True", r[13]);
    EXPECT_EQ("0.03125,0.046875,0.9375,0.921875", r[14]);
    EXPECT_EQ("NullReferenceException:", r[15]);
    EXPECT_EQ(0u, r[16].find("ArgumentException:Could not create sprite")) << r[16];
    DestroyObjectHighLevel(&gameObject);
}
}  // namespace
