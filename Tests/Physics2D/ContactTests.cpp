// The contact filter and the six 2D messages: who receives what, when, and
// what a change in the middle of a contact sends or keeps quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
using Lines = std::vector<std::string>;

int Count(const Lines& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// A box falling from just above a static ground box, landing within a few steps.
struct Landing
{
    Physics2DScene scene;
    Vezod::GameObject* ground;
    Vezod::GameObject* faller;
    Rigidbody2D* body;
    BoxCollider2D* groundBox;
    BoxCollider2D* fallerBox;

    explicit Landing(float height = 0.6f)
    {
        ground = &scene.MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        groundBox = &scene.AddBox(*ground, Vector2f(10.0f, 1.0f));
        faller = &scene.MakeObject("Faller", Vector3f(0.0f, height, 0.0f));
        body = &scene.AddBody(*faller);
        fallerBox = &scene.AddBox(*faller, Vector2f(1.0f, 1.0f));
    }

    Lines StepUntilTouching(int limit = 50)
    {
        Lines all;
        for (int i = 0; i < limit; ++i)
        {
            scene.Step();
            Lines lines = scene.TakeMessages();
            all.insert(all.end(), lines.begin(), lines.end());
            if (!lines.empty())
                break;
        }
        return all;
    }
};
}  // namespace

TEST(Physics2DContacts, ALandingEntersOnceOnBothSidesThenStays)
{
    Landing landing;
    const Lines enter = landing.StepUntilTouching();
    // The body and its collider share the object: one message each side.
    ASSERT_EQ(2u, enter.size());
    EXPECT_EQ(1, Count(enter, "OnCollisionEnter2D to Faller: other Ground normal (0.0, 1.0)"));
    EXPECT_EQ(1, Count(enter, "OnCollisionEnter2D to Ground: other Faller normal (0.0, -1.0)"));
    EXPECT_TRUE(landing.scene.Manager().IsTouching(landing.groundBox, landing.fallerBox));
    EXPECT_TRUE(landing.fallerBox->IsTouchingLayers(1));
    EXPECT_FALSE(landing.fallerBox->IsTouchingLayers(2));
    // A body resting on a static collider keeps receiving stays, asleep too.
    for (int i = 0; i < 80; ++i)
    {
        landing.scene.Step();
        const Lines lines = landing.scene.TakeMessages();
        ASSERT_EQ(2u, lines.size()) << "step " << i;
        EXPECT_EQ(2, Count(lines, "OnCollisionStay2D"));
    }
    EXPECT_TRUE(landing.body->IsSleeping());
}

TEST(Physics2DContacts, AColliderOnAChildObjectHearsTheMessageBesideItsBody)
{
    Physics2DScene scene;
    Vezod::GameObject& ground = scene.MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    scene.AddBox(ground, Vector2f(10.0f, 1.0f));
    Vezod::GameObject& parent = scene.MakeObject("Parent", Vector3f(0.0f, 0.7f, 0.0f));
    Vezod::GameObject& child = scene.MakeObject("Child", Vector3f(0.0f, 0.7f, 0.0f), &parent);
    Rigidbody2D& body = scene.AddBody(parent);
    BoxCollider2D& box = scene.AddBox(child, Vector2f(1.0f, 1.0f));
    // The child's collider sits on the parent's body.
    EXPECT_EQ(&body, box.GetRigidbody());
    Lines all;
    for (int i = 0; i < 50 && all.empty(); ++i)
    {
        scene.Step();
        all = scene.TakeMessages();
    }
    EXPECT_EQ(1, Count(all, "OnCollisionEnter2D to Parent"));
    EXPECT_EQ(1, Count(all, "OnCollisionEnter2D to Child"));
    EXPECT_EQ(1, Count(all, "OnCollisionEnter2D to Ground"));
}

// Rebuilding a touching collider's fixtures (a new offset) sends neither an
// exit nor a new enter while the two still touch; disabling it sends no exit.
TEST(Physics2DContacts, ARebuildStaysQuietAndADisableSendsNoExit)
{
    Landing landing;
    ASSERT_EQ(2, Count(landing.StepUntilTouching(), "OnCollisionEnter2D"));
    landing.scene.Step();
    landing.scene.TakeMessages();
    landing.fallerBox->SetSize(Vector2f(1.2f, 1.0f));
    landing.scene.Step();
    Lines lines = landing.scene.TakeMessages();
    EXPECT_EQ(0, Count(lines, "OnCollisionExit2D"));
    EXPECT_EQ(0, Count(lines, "OnCollisionEnter2D"));
    EXPECT_EQ(2, Count(lines, "OnCollisionStay2D"));

    landing.fallerBox->SetEnabled(false);
    for (int i = 0; i < 5; ++i)
    {
        landing.scene.Step();
        EXPECT_TRUE(landing.scene.TakeMessages().empty());
    }
    EXPECT_FALSE(landing.scene.Manager().IsTouching(landing.groundBox, landing.fallerBox));
}

TEST(Physics2DContacts, APairThatSeparatesGetsOneExit)
{
    Landing landing;
    ASSERT_EQ(2, Count(landing.StepUntilTouching(), "OnCollisionEnter2D"));
    landing.scene.Step();
    landing.scene.TakeMessages();
    TransformOf2D(*landing.faller).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    landing.scene.Step();
    const Lines lines = landing.scene.TakeMessages();
    EXPECT_EQ(1, Count(lines, "OnCollisionExit2D to Faller: other Ground"));
    EXPECT_EQ(1, Count(lines, "OnCollisionExit2D to Ground: other Faller"));
    landing.scene.Step();
    EXPECT_TRUE(landing.scene.TakeMessages().empty());
}

// Triggers, kinematic bodies and static colliders: what meets what.
TEST(Physics2DContacts, BodyKindsAndTriggersDecideWhoMeets)
{
    struct Case
    {
        const char* name;
        bool moverKinematic;
        bool moverTrigger;
        bool otherHasBody;  // a kinematic body under the other collider
        bool expectTrigger;
        bool expectAny;
    };
    const Case cases[] = {
        {"kinematic trigger over static collider", true, true, false, true, true},
        {"kinematic collider over static collider", true, false, false, false, false},
        {"kinematic collider over kinematic collider", true, false, true, false, false},
        {"kinematic trigger over kinematic collider", true, true, true, true, true},
        {"dynamic trigger over static collider", false, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& wall = scene.MakeObject("Wall", Vector3f(0.0f, 0.0f, 0.0f));
        if (c.otherHasBody)
            scene.AddBody(wall).SetIsKinematic(true);
        scene.AddBox(wall, Vector2f(1.0f, 1.0f));
        Vezod::GameObject& mover = scene.MakeObject("Mover", Vector3f(-3.0f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(mover);
        body.SetGravityScale(0.0f);
        body.SetIsKinematic(c.moverKinematic);
        scene.AddBox(mover, Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f), c.moverTrigger);
        body.GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
        Lines all;
        for (int i = 0; i < 80; ++i)
        {
            scene.Step();
            Lines lines = scene.TakeMessages();
            all.insert(all.end(), lines.begin(), lines.end());
        }
        if (!c.expectAny)
        {
            EXPECT_TRUE(all.empty()) << c.name << ": " << (all.empty() ? "" : all.front());
            continue;
        }
        const char* kind = c.expectTrigger ? "OnTrigger" : "OnCollision";
        EXPECT_EQ(1, Count(all, std::string(kind) + "Enter2D to Mover: other Wall")) << c.name;
        EXPECT_EQ(1, Count(all, std::string(kind) + "Enter2D to Wall: other Mover")) << c.name;
        EXPECT_EQ(1, Count(all, std::string(kind) + "Exit2D to Mover: other Wall")) << c.name;
        EXPECT_EQ(1, Count(all, std::string(kind) + "Exit2D to Wall: other Mover")) << c.name;
        EXPECT_GT(Count(all, std::string(kind) + "Stay2D to Mover"), 0) << c.name;
    }
}

// A trigger that passes through a thin wall within one step never overlaps it
// at a step's end: no message. One moved into the wall by the solve reports
// its enter in that same step.
TEST(Physics2DContacts, TriggerOverlapsAreJudgedWithThePosesAfterTheSolve)
{
    {
        Physics2DScene scene;
        Vezod::GameObject& wall = scene.MakeObject("Wall", Vector3f(0.0f, 0.0f, 0.0f));
        scene.AddBox(wall, Vector2f(0.1f, 4.0f));
        Vezod::GameObject& bullet = scene.MakeObject("Bullet", Vector3f(-0.4f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(bullet);
        body.SetGravityScale(0.0f);
        scene.AddBox(bullet, Vector2f(0.1f, 0.1f), Vector2f(0.0f, 0.0f), true);
        // Enough fat-box overlap for the library to pair them up first.
        scene.Step();
        ASSERT_TRUE(scene.TakeMessages().empty());
        body.GetBody()->SetLinearVelocity(b2Vec2(40.0f, 0.0f));
        scene.Step();
        const Lines lines = scene.TakeMessages();
        EXPECT_TRUE(lines.empty()) << lines.front();
        EXPECT_GT(body.GetBody()->GetPosition().x, 0.2f);
    }
    {
        Physics2DScene scene;
        Vezod::GameObject& wall = scene.MakeObject("Wall", Vector3f(0.0f, 0.0f, 0.0f));
        scene.AddBox(wall, Vector2f(1.0f, 4.0f));
        Vezod::GameObject& probe = scene.MakeObject("Probe", Vector3f(-0.65f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(probe);
        body.SetGravityScale(0.0f);
        scene.AddBox(probe, Vector2f(0.2f, 0.2f), Vector2f(0.0f, 0.0f), true);
        scene.Step();
        ASSERT_TRUE(scene.TakeMessages().empty());
        // One step of 0.02 s at 5 m/s moves it 0.1 into the wall's edge.
        body.GetBody()->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
        scene.Step();
        const Lines lines = scene.TakeMessages();
        EXPECT_EQ(1, Count(lines, "OnTriggerEnter2D to Probe: other Wall"));
        EXPECT_EQ(1, Count(lines, "OnTriggerEnter2D to Wall: other Probe"));
    }
}

TEST(Physics2DContacts, IgnoredPairsAndLayersKeepCollidersApart)
{
    // The pair key does not depend on the argument order.
    {
        Landing landing;
        Physics2DManager& manager = landing.scene.Manager();
        manager.IgnoreCollision(landing.groundBox, landing.fallerBox, true);
        EXPECT_TRUE(manager.GetIgnoreCollision(landing.fallerBox, landing.groundBox));
        manager.IgnoreCollision(landing.fallerBox, landing.groundBox, false);
        EXPECT_FALSE(manager.GetIgnoreCollision(landing.groundBox, landing.fallerBox));
        EXPECT_FALSE(manager.GetIgnoreCollision(landing.groundBox, nullptr));
        EXPECT_FALSE(manager.GetIgnoreCollision(landing.groundBox, landing.groundBox));
    }
    // Ignoring a pair that touches ends it in the next step, with an exit.
    {
        Landing landing;
        ASSERT_EQ(2, Count(landing.StepUntilTouching(), "OnCollisionEnter2D"));
        landing.scene.Step();
        landing.scene.TakeMessages();
        landing.scene.Manager().IgnoreCollision(landing.fallerBox, landing.groundBox, true);
        landing.scene.Step();
        const Lines lines = landing.scene.TakeMessages();
        EXPECT_EQ(2, Count(lines, "OnCollisionExit2D"));
        for (int i = 0; i < 60; ++i)
            landing.scene.Step();
        EXPECT_LT(TransformOf2D(*landing.faller).GetPosition().y, -1.0f);
    }
    // Layers the matrix keeps apart fall through each other.
    {
        Physics2DScene scene;
        scene.Settings().IgnoreLayerCollision(3, 5, true);
        Vezod::GameObject& ground = scene.MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        ground.SetLayer(3);
        scene.AddBox(ground, Vector2f(10.0f, 1.0f));
        Vezod::GameObject& faller = scene.MakeObject("Faller", Vector3f(0.0f, 0.6f, 0.0f));
        faller.SetLayer(5);
        scene.AddBody(faller);
        scene.AddBox(faller, Vector2f(1.0f, 1.0f));
        for (int i = 0; i < 60; ++i)
            scene.Step();
        EXPECT_TRUE(scene.TakeMessages().empty());
        EXPECT_LT(TransformOf2D(faller).GetPosition().y, -1.0f);
    }
}

namespace
{
Collider2D* s_DisableInEnter = nullptr;
Vezod::GameObject* s_DestroyInEnter = nullptr;
Physics2DScene* s_Scene = nullptr;

void DisableOwnCollider(Vezod::GameObject& receiver, const char* message)
{
    if (s_DisableInEnter != nullptr && std::string(message) == "OnCollisionEnter2D" && &receiver == s_DisableInEnter->GetGameObjectPtr())
        s_DisableInEnter->SetEnabled(false);
}

void DeactivateReceiver(Vezod::GameObject& receiver, const char* message)
{
    if (s_DestroyInEnter != nullptr && std::string(message) == "OnCollisionEnter2D" && &receiver == s_DestroyInEnter)
    {
        receiver.Deactivate(Vezod::kNormalDeactivate);
        // Immediate destruction is refused while the report runs (a script
        // gets the same answer from DestroyImmediate).
        s_Scene->Destroy(receiver);
        s_DestroyInEnter = nullptr;
    }
}
}  // namespace

// With the change-stops-callbacks switch, a collider disabled in its own
// enter handler stops that enter reaching the others; without it they hear it.
TEST(Physics2DContacts, ChangeStopsCallbacksCutsTheRemainingSends)
{
    for (bool stops : {false, true})
    {
        Landing landing;
        landing.scene.Settings().SetChangeStopsCallbacks(stops);
        // The ground has the lower instance ID, so the pair's first side is the
        // ground: disabling the ground's collider in its handler leaves the
        // faller's sends still to come.
        s_DisableInEnter = landing.groundBox;
        SetPhysics2DMessageHook(&DisableOwnCollider);
        const Lines lines = landing.StepUntilTouching();
        SetPhysics2DMessageHook(nullptr);
        s_DisableInEnter = nullptr;
        EXPECT_EQ(1, Count(lines, "OnCollisionEnter2D to Ground")) << stops;
        EXPECT_EQ(stops ? 0 : 1, Count(lines, "OnCollisionEnter2D to Faller")) << stops;
    }
}

// The ground deactivated (its collider and records gone) and destroyed from
// its own enter handler: the report goes on safely, and the object is gone
// once it ends.
TEST(Physics2DContacts, DeactivatingAndDestroyingInsideAnEnterHandlerIsSafe)
{
    Landing landing;
    s_Scene = &landing.scene;
    s_DestroyInEnter = landing.ground;
    const int groundID = landing.ground->GetInstanceID();
    SetPhysics2DMessageHook(&DeactivateReceiver);
    LogCapture log;
    const Lines lines = landing.StepUntilTouching();
    SetPhysics2DMessageHook(nullptr);
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted"));
    EXPECT_EQ(1, Count(lines, "OnCollisionEnter2D to Ground"));
    // The ground's side went first; the faller still hears its enter.
    EXPECT_EQ(1, Count(lines, "OnCollisionEnter2D to Faller"));
    Object* ground = Object::IDToPointer(groundID);
    ASSERT_NE(nullptr, ground);
    landing.scene.Destroy(*static_cast<Vezod::GameObject*>(ground));
    EXPECT_EQ(nullptr, Object::IDToPointer(groundID));
    // No exit for a pair whose collider went away; the faller falls on.
    for (int i = 0; i < 30; ++i)
        landing.scene.Step();
    EXPECT_TRUE(landing.scene.TakeMessages().empty());
    EXPECT_LT(TransformOf2D(*landing.faller).GetPosition().y, -0.5f);
}

TEST(Physics2DContacts, TheContactRecordCarriesRelativeVelocityAndTheManifold)
{
    Landing landing(2.0f);
    const Lines lines = landing.StepUntilTouching();
    ASSERT_EQ(2, Count(lines, "OnCollisionEnter2D"));
    const auto& records = g_Physics2DState->collisionListener.GetRecords();
    ASSERT_EQ(1u, records.size());
    const Collision2D& record = records.begin()->second;
    EXPECT_EQ(2, record.m_ContactCount);
    EXPECT_TRUE(record.m_Enabled);
    EXPECT_FALSE(record.m_Trigger);
    // The faller hit the ground at about sqrt(2 g h), h ≈ 1.
    const float speed = std::fabs(record.m_RelativeVelocity.y);
    EXPECT_GT(speed, 3.5f);
    EXPECT_LT(speed, 5.5f);
}
