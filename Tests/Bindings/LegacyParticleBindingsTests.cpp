// The legacy particle components as scripts see them, through the engine
// assembly and a probe compiled by mcs: clamped and unclamped setters, Emit by
// count and of one particle, the particle array round trip, the colour keys'
// refusals, Simulate, the renderer's sheet and a destroyed component.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> SplitLegacyResults(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '|'))
        parts.push_back(part);
    return parts;
}
}  // namespace

TEST(LegacyParticleBindings, ScriptsDriveEmitterAnimatorAndRenderer)
{
    StartBindingsRuntime();
    Vezod::GameObject& gameObject = NewGameObject("Legacy smoke");
    std::string error;
    Vezod::Component* emitter = AddComponent(gameObject, kEllipsoidParticleEmitterClassID, nullptr, &error);
    ASSERT_NE(nullptr, emitter) << error;
    Vezod::Component* animator = AddComponent(gameObject, kParticleAnimatorClassID, nullptr, &error);
    ASSERT_NE(nullptr, animator) << error;
    ASSERT_NE(nullptr, AddComponent(gameObject, kParticleRendererClassID, nullptr, &error)) << error;
    LogCapture log;
    const std::string all = CallProbe("LegacyParticleCalls", Scripting::ScriptingWrapperFor(emitter), Scripting::ScriptingWrapperFor(animator));
    const std::vector<std::string> r = SplitLegacyResults(all);
    ASSERT_EQ(16u, r.size()) << all;
    EXPECT_EQ("0", r[0]);           // minSize −1 stores 0
    EXPECT_EQ("10", r[1]);          // Emit(10)
    EXPECT_EQ("10", r[2]);          // Emit(−5) adds none
    EXPECT_EQ("0,1,30", r[3]);      // one particle's colour and rotation changed, the others kept
    EXPECT_EQ("2", r[4]);           // energies 2, 0, 3 keep two
    EXPECT_EQ("VezodException: Array needs to contain exactly 5 Colors for colorAnimation.", r[5]);
    EXPECT_EQ(0u, r[6].find("NullReferenceException")) << r[6];
    EXPECT_EQ("5:1", r[7]);         // the keys were kept (key 2 opaque)
    EXPECT_EQ("-1", r[8]);          // damping −1 is stored as given
    EXPECT_EQ("1.5", r[9]);         // Simulate(0.5) aged the particle
    EXPECT_EQ("0", r[10]);
    EXPECT_EQ("2,4,90", r[11]);
    EXPECT_EQ("8:0.25,0,0.25,0.5", r[12]);
    EXPECT_EQ(0u, r[13].find("NullReferenceException")) << r[13];
    EXPECT_EQ("8", r[14]);          // the refused assignment changed nothing
    EXPECT_EQ(0u, r[15].find("NullReferenceException")) << r[15];
    EXPECT_TRUE(log.Errors().empty());
}
