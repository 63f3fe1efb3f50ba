// The 2D physics module's internal calls: one table registered by the module's
// callback in table order, the queries' three forms through scripts, the
// members that differ from plain getters and setters, their exceptions and
// logged messages, and calls on destroyed objects.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Checks the 2D physics calls from two sides: the manifest's rows against the expected classes and
// the registered order, and the calls' behaviour through probe scripts that return their findings
// as one string. The suite's setup starts the runtime first, then fills in the module and the
// settings if they are absent. Tests build their scene with MakeObject, which records instance
// IDs, and TearDown destroys whatever is still alive. Tests with a single object place it at a y
// of its own, from 20 to 80, away from the row of boxes on the x axis.
void InitializeModule_Physics2D();

class Physics2DBindings : public ::testing::Test
{
protected:
    // The module and the 2D settings in their slot, as the player starts them.
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        // Both null checks let this suite run in a process where the module or the settings are
        // already installed, without replacing them.
        if (GetIPhysics2D() == nullptr)
            InitializeModule_Physics2D();
        if (GetPhysics2DSettingsPtr() == nullptr)
        {
            Physics2DSettings* settings =
                static_cast<Physics2DSettings*>(Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
            // The order matters: Reset gives the settings their defaults before they become
            // visible in the slot, and the slot is filled before AwakeFromLoad, so code run by the
            // awake can already find them.
            settings->Reset();
            SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
            settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }

    // Works from IDs rather than pointers because a test may have destroyed its object already;
    // such an ID looks up to null and is skipped. Going backwards destroys the newest objects
    // first.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        }
    }

    // Components are added in list order, after the position is set, so each one is created at its
    // final place. A component that can't be added is recorded as a failure with its error text,
    // but the object is still returned; an ASSERT could not be used in a function that returns a
    // value.
    Vezod::GameObject& MakeObject(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
    {
        Vezod::GameObject& object = NewGameObject(name);
        m_Objects.push_back(object.GetInstanceID());
        static_cast<Transform*>(object.QueryComponentTransform())->SetPosition(position);
        for (const char* component : components)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponent(object, component, &error)) << error;
        }
        return object;
    }

    static MonoObject* WrapperOf(Object& object) { return Scripting::ScriptingWrapperFor(&object); }

    std::vector<int> m_Objects;
};

TEST_F(Physics2DBindings, TheTableIsRegisteredOnceInOrderByClass)
{
    // The order of the classes matters as well as the counts, which add up to the 280 rows checked
    // below.
    const std::vector<std::pair<std::string, int>> expected = {
        {"VezodEngine.Physics2D", 64},       {"VezodEngine.Rigidbody2D", 55},      {"VezodEngine.Collider2D", 15},
        {"VezodEngine.CircleCollider2D", 2}, {"VezodEngine.BoxCollider2D", 2},     {"VezodEngine.EdgeCollider2D", 5},
        {"VezodEngine.PolygonCollider2D", 8}, {"VezodEngine.Joint2D", 4},          {"VezodEngine.AnchoredJoint2D", 4},
        {"VezodEngine.SpringJoint2D", 8},    {"VezodEngine.DistanceJoint2D", 6},   {"VezodEngine.HingeJoint2D", 15},
        {"VezodEngine.SliderJoint2D", 15},   {"VezodEngine.WheelJoint2D", 9},      {"VezodEngine.PhysicsMaterial2D", 5},
        {"VezodEngine.ConstantForce2D", 6},  {"VezodEngine.Effector2D", 7},        {"VezodEngine.AreaEffector2D", 14},
        {"VezodEngine.PointEffector2D", 16}, {"VezodEngine.PlatformEffector2D", 8}, {"VezodEngine.SurfaceEffector2D", 12}};
    std::vector<std::string> table;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter != "ExportPhysics2DBindings")
            continue;
        table.push_back(row.name);
        EXPECT_EQ("built", row.status) << row.name;
    }
    // Has to be an ASSERT: front() and back() on an empty table would be undefined.
    ASSERT_EQ(280u, table.size());
    EXPECT_EQ("VezodEngine.Physics2D::get_velocityIterations", table.front());
    EXPECT_EQ("VezodEngine.SurfaceEffector2D::set_useBounce", table.back());
    // Collapses neighbouring names of one class into a single entry with a count.
    // "VezodEngine.Physics2D::get_velocityIterations" counts towards "VezodEngine.Physics2D". A
    // class whose rows were split by another class would show up as two entries, so the comparison
    // also proves that each class is contiguous.
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string& name : table)
    {
        const std::string klass = name.substr(0, name.find("::"));
        if (runs.empty() || runs.back().first != klass)
            runs.emplace_back(klass, 0);
        ++runs.back().second;
    }
    EXPECT_EQ(expected, runs);

    // Once each, consecutively and in table order.
    ExpectRegisteredOnceInOrder(table);
}

// Five unit boxes along x at 0, 2, 4, 6 and 8.
TEST_F(Physics2DBindings, QueriesInTheirThreeForms)
{
    const char* names[] = {"B0", "B2", "B4", "B6", "B8"};
    // Each name carries its x: i = 3 is B6 at x 6. A unit box reaches 0.5 to either side, so B2's
    // near face is at 1.5, two units beyond B0's at -0.5; hence the distances 0.50 and 2.50.
    for (int i = 0; i < 5; ++i)
    {
        Vezod::GameObject& box = MakeObject(names[i], Vector3f(2.0f * static_cast<float>(i), 0.0f, 0.0f), {"BoxCollider2D"});
        (void)box;
    }
    // The ray meets B0's face at x -0.5: 0.5 from the origin. A miss leaves
    // the record as made; a null array runs nothing; two slots take the two
    // nearest; three boxes meet the circle, one slot takes one.
    EXPECT_EQ("B0@0.50 miss 0.00 all 5 null 0 two 2 B0@0.50 B2@2.50 circle 3 1 True point B4 line B0@0.50", CallProbe("Physics2DQueries"));
}

TEST_F(Physics2DBindings, MembersThatDifferFromTheRule)
{
    // The default outline is a pentagon; a second path starts empty.
    Vezod::GameObject& object = MakeObject("Shaped", Vector3f(0.0f, 20.0f, 0.0f), {"Rigidbody2D", "PolygonCollider2D"});
    // With two paths the valid indices are 0 and 1, so 2 is the first one past the end. A negative
    // index gets a message of its own.
    EXPECT_EQ("True FreezeRotation False True True True True 2 5 [Path -1 does not exist; negative path index is invalid.] [Path 2 does not "
              "exist.] 1 3 1 Slick 0.25",
              CallProbe("Physics2DMembers", WrapperOf(object)));
}

TEST_F(Physics2DBindings, ArgumentsAreJudgedBeforeTheTarget)
{
    Vezod::GameObject& object = MakeObject("Gone", Vector3f(0.0f, 40.0f, 0.0f), {"PolygonCollider2D"});
    // The wrapper must be taken while the collider exists; the probe then receives a managed
    // object whose native side is gone.
    MonoObject* polygon = WrapperOf(*object.QueryComponentImplementation(kPolygonCollider2DClassID));
    DestroyObjectHighLevel(&object, true);
    LogCapture log;
    // The bad path index and the two bad primitive arguments are still reported by their own
    // messages. If the target were looked at first, the missing collider would hide them.
    EXPECT_EQ("[Path -1 does not exist; negative path index is invalid.] logged logged raised", CallProbe("Physics2DValidation", polygon));
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with less than two sides."));
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero."));
}

TEST_F(Physics2DBindings, DestroyedObjectsRaiseAndStaticsPassNull)
{
    Vezod::GameObject& object = MakeObject("Doomed", Vector3f(0.0f, 60.0f, 0.0f), {"Rigidbody2D", "BoxCollider2D", "AreaEffector2D"});
    // Unlike the test before, the object is still alive when the probe receives it. TearDown copes
    // whether or not it survives the call.
    EXPECT_EQ("11/11 False", CallProbe("Physics2DDestroyed", WrapperOf(object)));
}

TEST_F(Physics2DBindings, EffectorSettingsThroughScripts)
{
    Vezod::GameObject& object = MakeObject("Fan", Vector3f(0.0f, 80.0f, 0.0f), {"BoxCollider2D", "AreaEffector2D"});
    EXPECT_EQ("359.9999 Collider 8 True False True True", CallProbe("Physics2DEffectors", WrapperOf(object)));
    // The settings are read again from the native effector, so a script getter that merely echoed
    // its setter would not be enough. The script's "Collider" is 1 here, and its 8 is the same
    // mask.
    AreaEffector2D* area = static_cast<AreaEffector2D*>(object.QueryComponentImplementation(kAreaEffector2DClassID));
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(1, area->GetForceTarget());
    EXPECT_EQ(8, area->GetColliderMask());
}
