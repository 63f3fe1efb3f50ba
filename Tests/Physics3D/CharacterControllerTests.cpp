// The character controller on a course: a wall it stops at the skin width
// short of, steps of 0.2 (climbed) and 0.4 (not, with the step offset 0.3),
// slopes of 30° (walked) and 60° (not, with the limit 45°), the ground flag;
// the capsule's dimensions from the scale, the setters' clamps and messages,
// the descriptor's checks, layers and children passed through, and refused
// displacements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kSkin = 0.08f;

CharacterController& AddController(Vezod::GameObject& object)
{
    std::string error;
    Vezod::Component* component = AddComponent(object, "CharacterController", &error);
    EXPECT_NE(nullptr, component) << error;
    // With no renderer to measure, a new controller is 0.5 wide: the course's is 0.3.
    CharacterController& controller = *static_cast<CharacterController*>(component);
    EXPECT_EQ(0.5f, controller.GetRadius());
    controller.SetRadius(0.3f);
    return controller;
}

// A floor whose top is at y = 0, and a controller standing on it at x.
struct Course
{
    explicit Course(float x = 0.0f)
    {
        Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        scene.AddBoxCollider(floor, Vector3f(60, 1, 60));
        Vezod::GameObject& walker = scene.MakeObject("walker", Vector3f(x, 1.0f + kSkin + 0.05f, 0));
        controller = &AddController(walker);
        controller->Move(Vector3f(0, -0.2f, 0));
    }
    Vector3f Position() const { return TransformOfObject(controller->GetGameObject()).GetPosition(); }
    // Walks along +x in steps, with a little gravity in every step.
    int Walk(float distance, int steps = 20)
    {
        int flags = 0;
        for (int i = 0; i < steps; ++i)
            flags = controller->Move(Vector3f(distance / static_cast<float>(steps), -0.05f, 0));
        return flags;
    }
    Collider& Box(const Vector3f& position, const Vector3f& size, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        Vezod::GameObject& object = scene.MakeObject("box", position);
        TransformOfObject(object).SetRotation(rotation);
        return scene.AddBoxCollider(object, size);
    }

    PhysicsScene scene;
    CharacterController* controller = nullptr;
};

// A controller of version 1, whose slope limit may exceed 45°.
struct StoredControllerVersion1
{
    PPtr<Object> gameObject;
    PPtr<Object> material;
    bool trigger = false;
    bool enabled = true;
    float height = 2, radius = 0.3f, slope = 60, step = 0.3f, skin = 0.08f, minMove = 0.001f;
    Vector3f center = Vector3f(0, 0, 0);
    static const char* GetTypeString() { return "CharacterController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(trigger, "m_IsTrigger");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(slope, "m_SlopeLimit");
        transfer.Transfer(step, "m_StepOffset");
        transfer.Transfer(skin, "m_SkinWidth");
        transfer.Transfer(minMove, "m_MinMoveDistance");
        transfer.Transfer(center, "m_Center");
    }
};

Quaternionf AboutZ(float degrees)
{
    const float half = degrees / 360.0f * 3.14159265f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}
}  // namespace

// Standing on the floor: grounded, the capsule's bottom the skin width above
// it; a first move hands the kit an elapsed time of 0 (nothing to observe but
// that it moves).
TEST(CharacterControllerCourse, RestsOnTheFloorAtTheSkinWidth)
{
    Course course;
    EXPECT_TRUE(course.controller->IsGrounded());
    EXPECT_NEAR(1.0f + kSkin, course.Position().y, 2e-3f);
    EXPECT_EQ(4, course.controller->Move(Vector3f(0, -1, 0)));
    EXPECT_NEAR(1.0f + kSkin, course.Position().y, 2e-3f);
    // A grounded move clears a falling speed.
    course.controller->SimpleMove(Vector3f(0, 0, 0));
    EXPECT_EQ(0.0f, course.controller->GetVerticalSpeed());
}

// A wall: the capsule stops the skin width short of it, the sides flag set.
TEST(CharacterControllerCourse, StopsAtAWall)
{
    Course course;
    course.Box(Vector3f(3.5f, 1.5f, 0), Vector3f(1, 3, 10));  // its face at x = 3
    const int flags = course.Walk(5.0f);
    EXPECT_EQ(1 | 4, flags);
    EXPECT_NEAR(3.0f - 0.3f - kSkin, course.Position().x, 2e-3f);
    EXPECT_NEAR(1.0f + kSkin, course.Position().y, 2e-3f);
    // Sliding: a diagonal move keeps its part along the wall; the skin width
    // is kept along the motion, so the gap to the wall is at most that.
    course.controller->Move(Vector3f(1, -0.05f, 1));
    EXPECT_NEAR(1.0f, course.Position().z, 2e-3f);
    EXPECT_GE(course.Position().x, 3.0f - 0.3f - kSkin - 2e-3f);
    EXPECT_LT(course.Position().x, 3.0f - 0.3f);
}

// Steps against the step offset of 0.3.
TEST(CharacterControllerCourse, ClimbsStepsBelowTheStepOffset)
{
    struct Case
    {
        float height;
        bool climbed;
    };
    for (const Case c : {Case{0.2f, true}, Case{0.4f, false}})
    {
        Course course;
        course.Box(Vector3f(4.0f, c.height * 0.5f, 0), Vector3f(2, c.height, 10));  // from x = 3 to 5
        course.Walk(5.0f);
        if (c.climbed)
        {
            EXPECT_NEAR(1.0f + kSkin + c.height, course.Position().y, 2e-3f) << c.height;
            EXPECT_GT(course.Position().x, 4.5f) << c.height;
        }
        else
        {
            EXPECT_NEAR(1.0f + kSkin, course.Position().y, 2e-3f) << c.height;
            EXPECT_LT(course.Position().x, 3.0f - 0.3f + 0.01f) << c.height;
            EXPECT_NE(0, course.controller->GetCollisionFlags() & 1) << c.height;
        }
    }
}

// Slopes against the limit of 45°: 30° is walked up, 60° is not.
TEST(CharacterControllerCourse, WalksSlopesBelowTheLimit)
{
    struct Case
    {
        float degrees;
        bool walked;
    };
    for (const Case c : {Case{30.0f, true}, Case{60.0f, false}})
    {
        Course course;
        // A long thin plank tilted about z, its top surface through (3, 0, 0).
        const float rad = c.degrees / 180.0f * 3.14159265f;
        const Vector3f up(-std::sin(rad), std::cos(rad), 0), along(std::cos(rad), std::sin(rad), 0);
        course.Box(Vector3f(3, 0, 0) + along * 10.0f - up * 0.5f, Vector3f(20, 1, 10), AboutZ(c.degrees));
        course.Walk(6.0f, 60);
        const Vector3f p = course.Position();
        if (c.walked)
        {
            EXPECT_GT(p.x, 5.0f) << c.degrees;
            // On the slope: the capsule's bottom sphere rests the skin width
            // above it vertically (the down pass keeps the skin along its motion).
            const float sphereCentre = p.y - 1.0f + 0.3f;
            const float surface = (p.x - 3.0f) * std::tan(rad);
            EXPECT_NEAR(surface + 0.3f / std::cos(rad) + kSkin, sphereCentre, 2e-3f) << c.degrees;
            EXPECT_TRUE(course.controller->IsGrounded()) << c.degrees;
        }
        else
        {
            EXPECT_LT(p.x, 3.0f) << c.degrees;
            EXPECT_LT(p.y, 1.0f + kSkin + 0.1f) << c.degrees;
        }
    }
}

// The capsule's dimensions from the lossy scale, and the bounds.
TEST(CharacterControllerCourse, ScaleSetsTheCapsule)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("scaled", Vector3f(0, 5, 0));
    TransformOfObject(object).SetLocalScale(Vector3f(2, 1, 3));
    CharacterController& controller = AddController(object);
    Vector3f extents = controller.GetGlobalExtents();
    EXPECT_FLOAT_EQ(0.9f, extents.x);
    EXPECT_NEAR(0.2f, extents.y, 1e-6f);
    ASSERT_NE(nullptr, controller.GetController());
    EXPECT_FLOAT_EQ(0.9f, controller.GetController()->getRadius());
    controller.SetHeight(1.5f);
    EXPECT_FLOAT_EQ(1e-5f, controller.GetGlobalExtents().y);
    EXPECT_FLOAT_EQ(1e-5f, controller.GetController()->getHeight());
    const ColliderBounds bounds = controller.GetBounds();
    EXPECT_FLOAT_EQ(0.9f, bounds.extents.x);
    EXPECT_FLOAT_EQ(0.9f + 0.5e-5f, bounds.extents.y);
    // Setting the transform's position teleports the capsule.
    TransformOfObject(object).SetPosition(Vector3f(10, 5, 0));
    EXPECT_FLOAT_EQ(10.0f, static_cast<float>(controller.GetController()->getPosition().x));
}

// The setters' clamps and messages; the descriptor's checks when the
// controller is rebuilt.
TEST(CharacterControllerCourse, SettersClampAndExplain)
{
    Course course;
    CharacterController& controller = *course.controller;
    {
        LogCapture capture;
        controller.SetStepOffset(-1.0f);
        EXPECT_EQ(0.0f, controller.GetStepOffset());
        EXPECT_TRUE(capture.Contains("Step offset can't be negative"));
        controller.SetStepOffset(5.0f);
        EXPECT_EQ(2.0f, controller.GetStepOffset());
        EXPECT_TRUE(capture.Contains("Step offset can't be greater than the height of the character controller"));
        controller.SetIsTrigger(false);
        EXPECT_EQ(2u, capture.Errors().size());
        controller.SetIsTrigger(true);
        EXPECT_FALSE(controller.GetIsTrigger());
        EXPECT_TRUE(capture.Contains("A Character Controller cannot be a trigger."));
    }
    controller.SetStepOffset(0.3f);
    {
        LogCapture capture;
        controller.SetSkinWidth(-0.1f);
        EXPECT_EQ(0.0f, controller.GetSkinWidth());
        EXPECT_TRUE(capture.Contains("Step offset should be positive"));
        controller.SetCenter(Vector3f(0, 0, 0));  // rebuilds: the skin of 0 fails the descriptor
        EXPECT_TRUE(capture.Contains("Skin Width must be positive."));
        EXPECT_EQ(nullptr, controller.GetController());
        EXPECT_EQ(0, controller.Move(Vector3f(1, 0, 0)));
    }
    controller.SetSkinWidth(kSkin);
    {
        LogCapture capture;
        controller.SetSlopeLimit(95.0f);  // cos < 0: a limit of 0, no message
        controller.Create(nullptr);
        ASSERT_NE(nullptr, controller.GetController());
        EXPECT_EQ(0.0f, controller.GetController()->getSlopeLimit());
        EXPECT_TRUE(capture.Errors().empty());
    }
}

// Refused displacements move nothing; a disabled controller answers 0.
TEST(CharacterControllerCourse, NonFiniteMovesMoveNothing)
{
    Course course;
    const Vector3f before = course.Position();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Vector3f& move : {Vector3f(nan, 0, 0), Vector3f(0, inf, 0), Vector3f(0, 0, -inf)})
        EXPECT_EQ(0, course.controller->Move(move));
    EXPECT_EQ(before, course.Position());
    course.controller->SetEnabled(false);
    EXPECT_EQ(0, course.controller->Move(Vector3f(1, 0, 0)));
    EXPECT_EQ(before, course.Position());
    course.controller->SetEnabled(true);
    EXPECT_NE(0, course.controller->Move(Vector3f(0.1f, -0.1f, 0)));
}

// Colliders on the controller's children, of layers that do not collide with
// it, and other controllers on such layers are passed through.
TEST(CharacterControllerCourse, ChildrenAndIgnoredLayersArePassedThrough)
{
    Course course;
    Vezod::GameObject& child = course.scene.MakeObject("shield", Vector3f(1.0f, 1.0f, 0), &course.controller->GetGameObject());
    course.scene.AddBoxCollider(child, Vector3f(0.2f, 1, 1));
    Vezod::GameObject& ghost = course.scene.MakeObject("ghost", Vector3f(3, 1.5f, 0));
    ghost.SetLayer(9);
    course.scene.AddBoxCollider(ghost, Vector3f(1, 3, 10));
    Vezod::GameObject& other = course.scene.MakeObject("other", Vector3f(5, 1.0f + kSkin, 0));
    other.SetLayer(9);
    AddController(other);
    course.scene.Manager().IgnoreCollision(0, 9, true);
    course.Walk(7.0f);
    EXPECT_NEAR(7.0f, course.Position().x, 2e-3f);
    course.scene.Manager().IgnoreCollision(0, 9, false);
    // The other controller's layer collides again: the capsules meet.
    course.controller->Move(Vector3f(-4.0f, -0.05f, 0));
    EXPECT_NEAR(5.0f + 0.3f + 0.3f + kSkin, course.Position().x, 2e-3f);
}

// Data of version 1 keeps a slope limit of at most 45°.
TEST(CharacterControllerCourse, VersionOneLowersTheSlopeLimit)
{
    PhysicsScene scene;
    CharacterController& controller = AddController(scene.MakeObject("old", Vector3f(0, 0, 0)));
    StoredControllerVersion1 stored;
    ReadVersionOne(stored, controller);
    EXPECT_EQ(45.0f, controller.GetSlopeLimit());
    EXPECT_EQ(0.3f, controller.GetRadius());
}

namespace
{
CharacterController* s_DisabledByHandler = nullptr;
void DisableControllerOnHit(Vezod::GameObject&, const char* message)
{
    if (s_DisabledByHandler != nullptr && std::string(message) == "OnControllerColliderHit")
        s_DisabledByHandler->SetEnabled(false);
}
}  // namespace

// Every shape a move touches is reported once, after the move; a handler that
// disables the controller stops the reports and leaves the flags and the
// transform as they were.
TEST(CharacterControllerCourse, HitsAreReportedOncePerShapeAndMove)
{
    Course course;
    course.Box(Vector3f(3.5f, 1.5f, 0), Vector3f(1, 3, 10));
    std::vector<std::string> log;
    SetPhysicsMessageLog(&log);
    course.controller->Move(Vector3f(0.5f, -0.05f, 0));
    EXPECT_EQ(std::vector<std::string>{"OnControllerColliderHit to walker"}, log);  // the floor
    log.clear();
    course.controller->Move(Vector3f(5.0f, -0.05f, 0));  // slides along the wall several times
    EXPECT_EQ(2u, log.size());

    const Vector3f before = course.Position();
    const int flags = course.controller->GetCollisionFlags();
    log.clear();
    s_DisabledByHandler = course.controller;
    SetPhysicsMessageHook(&DisableControllerOnHit);
    course.controller->Move(Vector3f(-1.0f, -0.05f, 0));
    SetPhysicsMessageHook(nullptr);
    s_DisabledByHandler = nullptr;
    SetPhysicsMessageLog(nullptr);
    EXPECT_EQ(1u, log.size());
    EXPECT_EQ(before, course.Position());
    EXPECT_EQ(flags, course.controller->GetCollisionFlags());
    EXPECT_EQ(nullptr, course.controller->GetController());
}

// A capsule that starts on the floor (its bottom exactly at the top face) or
// 1 cm inside it and moves straight down stays on it, grounded in every move;
// an idle character under gravity stays too. A capsule pushed into a wall is
// stopped by it but can walk out of it.
TEST(CharacterControllerCourse, AStartInsideTheFloorBlocksMovesIntoIt)
{
    for (const float sunk : {0.0f, 0.01f})
    {
        PhysicsScene scene;
        Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
        scene.AddBoxCollider(floor, Vector3f(60, 1, 60));
        const float start = 1.0f - sunk;
        Vezod::GameObject& walker = scene.MakeObject("walker", Vector3f(0, start, 0));
        CharacterController& controller = AddController(walker);
        for (int i = 0; i < 50; ++i)
        {
            const int flags = controller.Move(Vector3f(0, -0.1f, 0));
            ASSERT_EQ(4, flags) << sunk << " move " << i;
        }
        EXPECT_NEAR(start, TransformOfObject(walker).GetPosition().y, 1e-4f) << sunk;
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(controller.SimpleMove(Vector3f(0, 0, 0))) << sunk << " frame " << i;
        EXPECT_NEAR(start, TransformOfObject(walker).GetPosition().y, 1e-4f) << sunk;
    }

    // Half a skin width inside a wall whose face is at x = 3.
    Course course(3.0f - 0.3f + 0.04f);
    course.Box(Vector3f(3.5f, 1.5f, 0), Vector3f(1, 3, 10));
    const float x = course.Position().x;
    EXPECT_NE(0, course.controller->Move(Vector3f(0.5f, 0, 0)) & 1);
    EXPECT_NEAR(x, course.Position().x, 1e-4f);
    course.controller->Move(Vector3f(-0.5f, 0, 0));
    EXPECT_NEAR(x - 0.5f, course.Position().x, 1e-4f);
}

namespace
{
// What a hit handler changes on its controller (each rebuilds it).
enum class Rebuild { kNone, kCenter, kSlopeLimit };
CharacterController* s_RebuiltByHandler = nullptr;
Rebuild s_Rebuild = Rebuild::kNone;
void RebuildControllerOnHit(Vezod::GameObject&, const char* message)
{
    if (s_RebuiltByHandler == nullptr || std::string(message) != "OnControllerColliderHit")
        return;
    if (s_Rebuild == Rebuild::kCenter)
        s_RebuiltByHandler->SetCenter(Vector3f(0, 0.1f, 0));
    else if (s_Rebuild == Rebuild::kSlopeLimit)
        s_RebuiltByHandler->SetSlopeLimit(30.0f);
}
}  // namespace

// A hit handler that sets the centre or the slope limit rebuilds the
// controller: the move that reported the hit still counts (position, flags,
// velocity), and the rebuilt controller has the new setting at the moved place.
TEST(CharacterControllerCourse, AHandlerThatRebuildsTheControllerKeepsTheMove)
{
    for (const Rebuild rebuild : {Rebuild::kCenter, Rebuild::kSlopeLimit})
    {
        Course course;
        course.Box(Vector3f(3.5f, 1.5f, 0), Vector3f(1, 3, 10));  // its face at x = 3
        std::vector<std::string> log;
        SetPhysicsMessageLog(&log);
        s_RebuiltByHandler = course.controller;
        s_Rebuild = rebuild;
        SetPhysicsMessageHook(&RebuildControllerOnHit);
        const int flags = course.controller->Move(Vector3f(5.0f, -0.05f, 0));
        SetPhysicsMessageHook(nullptr);
        s_RebuiltByHandler = nullptr;
        SetPhysicsMessageLog(nullptr);
        const int kind = static_cast<int>(rebuild);
        ASSERT_FALSE(log.empty()) << kind;
        EXPECT_EQ(1 | 4, flags) << kind;
        EXPECT_EQ(1 | 4, course.controller->GetCollisionFlags()) << kind;
        EXPECT_NEAR(3.0f - 0.3f - kSkin, course.Position().x, 2e-3f) << kind;
        EXPECT_GT(course.controller->GetVelocity().x, 0.0f) << kind;
        physx::PxCapsuleController* rebuilt = course.controller->GetController();
        ASSERT_NE(nullptr, rebuilt) << kind;
        const Vector3f centre = course.controller->GetWorldCenterPosition();
        EXPECT_NEAR(centre.x, static_cast<float>(rebuilt->getPosition().x), 1e-4f) << kind;
        EXPECT_NEAR(centre.y, static_cast<float>(rebuilt->getPosition().y), 1e-4f) << kind;
        if (rebuild == Rebuild::kSlopeLimit)
            EXPECT_NEAR(std::cos(30.0f / 180.0f * 3.14159265f), rebuilt->getSlopeLimit(), 1e-6f);
        else
            EXPECT_EQ(Vector3f(0, 0.1f, 0), course.controller->GetCenter());
    }
}
