// The particle system as scripts see it, through the engine assembly and a
// probe compiled by mcs: every setting read back by the script and by the
// engine, the particle exchange's size rules, emission, the renderer's fields,
// the collider look-up that answers colliders only, one body's collision
// events in their 40-byte records, and a destroyed system.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Particles/Generated/ExportParticleSystemBindings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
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

struct SystemFixture
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    Vezod::Component* collider = nullptr;
};

SystemFixture MakeSystemAndBody()
{
    SystemFixture made;
    Vezod::GameObject& owner = NewGameObject("Script fountain");
    std::string error;
    made.system = static_cast<ParticleSystem*>(AddComponent(owner, kParticleSystemClassID, nullptr, &error));
    EXPECT_NE(nullptr, made.system) << error;
    made.renderer = static_cast<ParticleSystemRenderer*>(owner.QueryComponentImplementation(kParticleSystemRendererClassID));
    if (made.renderer == nullptr)
        made.renderer = static_cast<ParticleSystemRenderer*>(AddComponent(owner, kParticleSystemRendererClassID, nullptr, &error));
    EXPECT_NE(nullptr, made.renderer) << error;
    Vezod::GameObject& body = NewGameObject("Struck body");
    made.collider = AddComponent(body, kBoxColliderClassID, nullptr, &error);
    EXPECT_NE(nullptr, made.collider) << error;
    return made;
}
}  // namespace

TEST(ParticleSystemBindings, ScriptsDriveTheSystemAndItsRenderer)
{
    StartBindingsRuntime();
    SystemFixture made = MakeSystemAndBody();
    ASSERT_TRUE(made.system && made.renderer && made.collider);
    LogCapture log;
    const std::string all =
        CallProbe("ParticleSystemCalls", Scripting::ScriptingWrapperFor(made.system), Scripting::ScriptingWrapperFor(made.collider));
    const std::vector<std::string> r = SplitResults(all);
    ASSERT_EQ(9u, r.size()) << all;
    // The start colour is kept in 8 bits a channel: 0.5 reads back as 128 / 255.
    EXPECT_EQ("0.25,False,False,2,7,3,0.5,1,4,0.5,50,World,1234,0.5019608", r[0]);
    EXPECT_EQ("10:True", r[1]);        // Emit(10) starts the system
    EXPECT_EQ("3:0.5:4", r[2]);        // an array of 3 takes 3 of 10
    EXPECT_EQ("4,2,4:3,4", r[3]);      // size 10 on 4 takes 4; size 2 takes 2; none takes all
    EXPECT_EQ("0", r[4]);              // a null array reads nothing
    EXPECT_EQ("5", r[5]);              // one emitted; one with no lifetime dropped
    EXPECT_EQ("True,False,True,0", r[6]);  // stopping lets the particles live on; clearing ends them
    EXPECT_EQ("Stretch,3,0.25,True", r[7]);
    EXPECT_EQ("True,True,True", r[8]); // 0 and a non-collider answer null; the collider itself
    EXPECT_TRUE(log.Errors().empty());

    // What the script set is what the engine holds.
    EXPECT_FLOAT_EQ(0.25f, made.system->GetStartDelay());
    EXPECT_FALSE(made.system->GetLoop());
    EXPECT_FLOAT_EQ(2.0f, made.system->GetPlaybackSpeed());
    EXPECT_FLOAT_EQ(7.0f, made.system->GetEmissionRate());
    EXPECT_FLOAT_EQ(4.0f, made.system->GetStartLifeTime());
    EXPECT_EQ(50, made.system->GetMaxNumParticles());
    EXPECT_EQ(1, made.system->GetSimulationSpace());
    EXPECT_EQ(1234u, made.system->GetRandomSeed());
    EXPECT_FLOAT_EQ(128.0f / 255.0f, made.system->GetStartColor().g);
    EXPECT_EQ(1, made.renderer->GetData().m_RenderMode);
    EXPECT_FLOAT_EQ(3.0f, made.renderer->GetData().m_LengthScale);

    // A managed bool arrives as a byte; 2 is true as much as 1.
    ReadOnlyScriptingObjectOfType<ParticleSystem> self{Scripting::ScriptingWrapperFor(made.system)};
    ParticleSystem_Set_Custom_PropLoop(self, 2);
    EXPECT_TRUE(made.system->GetLoop());
    EXPECT_EQ(1, ParticleSystem_Get_Custom_PropLoop(self));
}

TEST(ParticleSystemBindings, ScriptsReadOneBodysCollisionEvents)
{
    StartBindingsRuntime();
    SystemFixture made = MakeSystemAndBody();
    ASSERT_TRUE(made.system && made.renderer && made.collider);
    // One event with the body and one with another object, as the collision
    // step writes them, then made the script array as the frame's end does.
    CollisionEvents& events = made.system->GetParticles().collisionEvents;
    ParticleCollisionEvent hit = {Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, 0, -4), made.collider->GetInstanceID(),
                                  made.collider->GetInstanceID()};
    ParticleCollisionEvent other = {Vector3f(9, 9, 9), Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0, made.system->GetInstanceID()};
    events.GetCollisionEventThreadArray().push_back(hit);
    events.GetCollisionEventThreadArray().push_back(other);
    events.SwapCollisionEventArrays();
    const int systemID = made.system->GetInstanceID();

    LogCapture log;
    const std::string all =
        CallProbe("ParticleSystemCollisionCalls", Scripting::ScriptingWrapperFor(made.system), Scripting::ScriptingWrapperFor(made.collider));
    const std::vector<std::string> r = SplitResults(all);
    ASSERT_EQ(7u, r.size()) << all;
    EXPECT_EQ("2:1:2,1,-4,True", r[0]);  // the body's one event, its collider resolved
    EXPECT_EQ("1", r[1]);                // the other event is the system's own object's
    EXPECT_EQ("0", r[2]);                // an empty array takes none
    EXPECT_EQ(0u, r[3].find("NullReferenceException")) << r[3];
    EXPECT_EQ(0u, r[4].find("NullReferenceException")) << r[4];
    EXPECT_EQ(0u, r[5].find("NullReferenceException")) << r[5];
    EXPECT_EQ(0u, r[6].find("NullReferenceException")) << r[6];
    EXPECT_EQ(nullptr, Object::IDToPointer(systemID));
    EXPECT_TRUE(log.Errors().empty());
}
