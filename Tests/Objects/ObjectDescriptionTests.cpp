/*
 * Checks the text produced for object descriptions, hierarchy paths and refused removals, and the
 * one-time debugger alert. Tests that involve a script behaviour install a fake script host that
 * answers class questions with fixed values. Hosts and alerts are locals installed through a
 * global setter, so a test that installs one sets it back to null before the local goes out of
 * scope.
 */
#include "Runtime/Objects/ObjectDescription.h"

#include <cstdlib>

#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Objects/DestructionTestSupport.h"

using Vezod::Component;
using Vezod::GameObject;

namespace
{
// Every script behaviour has the class "Game.PlayerController".
class FakeScriptHost : public IComponentScriptingHost
{
public:
    Object* FindRuntimeScript(MonoClass*) override { return nullptr; }
    Object* FindRuntimeScriptByName(const char*) override { return nullptr; }
    MonoClass* GetScriptClass(Object&) override { return Class(); }
    int GetScriptType(Object&) override { return kScriptTypeOK; }
    bool IsEditorScript(Object&) override { return false; }
    const char* GetScriptName(Object&) override { return "PlayerController"; }
    const char* GetClassName(MonoClass*) override { return "PlayerController"; }
    const char* GetClassNamespace(MonoClass*) override { return "Game"; }
    // No inheritance is modelled: two classes match just when they are the very same tag.
    bool IsSubclassOrSame(MonoClass* scriptClass, MonoClass* parent) override { return scriptClass == parent; }
    MonoClass* ClassIDToScriptingClass(int) override { return nullptr; }
    MonoClass* GetBehaviourClass(Component&) override { return Class(); }
    MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass*) override { return nullptr; }
    void RequiredComponentsOf(MonoClass*, dynamic_array<MonoClass*>&) override {}
    void SetScript(Object&, Object&) override {}
    void SetClass(Object&, MonoClass*) override {}

    // The address of s_ClassTag serves as the class handle. The fake compares such handles and
    // never reads through them, so a unique address is enough.
    static MonoClass* Class() { return reinterpret_cast<MonoClass*>(&s_ClassTag); }
    static int s_ClassTag;
};
int FakeScriptHost::s_ClassTag = 0;

typedef DestructionTestFixture ObjectDescriptionTest;

TEST_F(ObjectDescriptionTest, ObjectsDescribeThemselvesWithTheirNameAndType)
{
    GameObject& camera = MakeNode("Main Camera");
    Component& cameraComponent = AddStandIn(camera, kCameraClassID);
    EXPECT_EQ(VezodObjectToString(&cameraComponent), "Main Camera (VezodEngine.Camera)");
    EXPECT_EQ(VezodObjectToString(&camera), "Main Camera (VezodEngine.GameObject)");
    EXPECT_EQ(VezodObjectToString(nullptr), "null");

    // The host goes in before the script component is described, since the script's class and
    // namespace come from it.
    FakeScriptHost host;
    SetComponentScriptingHost(&host);
    Component& script = AddStandIn(camera, kMonoBehaviourClassID);
    EXPECT_EQ(VezodObjectToString(&script), "Main Camera (Game.PlayerController)");
    EXPECT_EQ(GetComponentOrScriptName(script), "PlayerController (Script)");
    EXPECT_EQ(GetComponentOrScriptName(cameraComponent), "Camera");
    SetComponentScriptingHost(nullptr);
}

TEST_F(ObjectDescriptionTest, HierarchyPathsReadFromTheRootDown)
{
    GameObject& root = MakeNode("root");
    GameObject& child = MakeNode("child", &root);
    GameObject& grandchild = MakeNode("grandchild", &child);
    Component& onRoot = AddStandIn(root, kRigidbodyClassID);
    GameObject& bare = MakeGameObject("bare");
    TestObject& notInScene = Make<TestObject>();

    // A component or transform is described by the path of its GameObject, so onRoot gives "root".
    // Objects outside the hierarchy and null give an empty path.
    EXPECT_EQ(GetSceneHierarchyPath(&grandchild), "root/child/grandchild");
    EXPECT_EQ(GetSceneHierarchyPath(&TransformOf(grandchild)), "root/child/grandchild");
    EXPECT_EQ(GetSceneHierarchyPath(&onRoot), "root");
    EXPECT_EQ(GetSceneHierarchyPath(&bare), "");
    EXPECT_EQ(GetSceneHierarchyPath(&notInScene), "");
    EXPECT_EQ(GetSceneHierarchyPath(nullptr), "");

    std::string descriptive = GetSceneHierarchyPathDescriptive(&child);
    EXPECT_EQ(descriptive, "Scene hierarchy path \"root/child\"");
    // The prefix up to and including the opening quote is 22 characters, "root/child" is 10 and
    // the closing quote is 1, so the whole string has 33.
    EXPECT_EQ(descriptive.size(), 22u + strlen("root/child") + 1);
    EXPECT_EQ(GetSceneHierarchyPathDescriptive(&bare), "");
}

// Its address stands for the Rigidbody's scripting class. It sits at namespace scope because a
// local struct such as RequiringHost cannot have static data members.
int s_RigidbodyTag = 0;

TEST_F(ObjectDescriptionTest, ADependentScriptIsNamedWithItsClassAndScriptSuffix)
{
    // A RequireComponent on the script naming the exact class of the component.
    struct RequiringHost : FakeScriptHost
    {
        MonoClass* ClassIDToScriptingClass(int classID) override
        {
            return classID == kRigidbodyClassID ? reinterpret_cast<MonoClass*>(&s_RigidbodyTag) : nullptr;
        }
        void RequiredComponentsOf(MonoClass*, dynamic_array<MonoClass*>& result) override
        {
            // The null entry comes first, so the check has to pass over it and still find the real
            // requirement behind it.
            result.push_back(nullptr);
            result.push_back(reinterpret_cast<MonoClass*>(&s_RigidbodyTag));
        }
    };
    RequiringHost host;
    SetComponentScriptingHost(&host);
    GameObject& go = MakeNode("Player");
    Component& body = AddStandIn(go, kRigidbodyClassID);
    AddStandIn(go, kMonoBehaviourClassID);
    std::string error;
    // Removing the single Rigidbody would leave the script's requirement unmet, so it is refused.
    // Once a second one is added, body may go and the old error text is cleared.
    EXPECT_FALSE(CanRemoveComponent(body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because PlayerController (Script) depends on it");
    AddStandIn(go, kRigidbodyClassID);
    EXPECT_TRUE(CanRemoveComponent(body, error));
    EXPECT_EQ(error, "");
    SetComponentScriptingHost(nullptr);
}
class CountingAlert : public IDebuggerAttachAlert
{
public:
    int shown = 0;
    std::string text;
    void Show(const char* message) override
    {
        ++shown;
        text = message;
    }
};

TEST(DebuggerAttachTest, TheAlertIsShownOnceWhicheverStartUpPathAsks)
{
    CountingAlert alert;
    SetDebuggerAttachAlert(&alert);
    // The call made while the variable is unset must neither show the alert nor use up its single
    // showing: shown stays 0 here and reaches 1, not 2, after the two calls made with it set.
    unsetenv("VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    GiveDebuggerChanceToAttachIfRequired();
    EXPECT_EQ(alert.shown, 0);
    setenv("VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "", 1);
    GiveDebuggerChanceToAttachIfRequired();
    GiveDebuggerChanceToAttachIfRequired();
    EXPECT_EQ(alert.shown, 1);
    EXPECT_EQ(alert.text, "You can attach a debugger now if you want");
    unsetenv("VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    SetDebuggerAttachAlert(nullptr);
}
}  // namespace
