/*
 * Checks how GameObject::CheckConsistency, the CheckConsistency of a component and
 * EnsureUniqueTransform repair a component list. Tests build a state through internal calls such
 * as AddComponentInternal and SetComponentAtIndexInternal, run the repair, then compare the logged
 * errors, the list and the owner pointers. UniqueTransformTests adds a shared hierarchy in which a
 * RectTransform and a Transform sit on one game object. Merging destroys the losing transform, so
 * instance IDs are saved before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObjectConsistency.h"
#include "Runtime/Objects/RectTransform.h"
#include "Tests/Objects/HierarchyTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Vezod::Component;
using Vezod::GameObject;

// Compared as a whole with ==, so a missing, extra, reordered or differently worded error fails
// the test.
typedef std::vector<std::string> Messages;

class GameObjectConsistencyTests : public HierarchyTestFixture
{
protected:
    template<class T>
    T& AddPlain(GameObject& gameObject)
    {
        // Goes straight to the list without replacing a transform already there, which lets one
        // game object hold several.
        T* component = ProduceObject<T>();
        GameObject::AddComponentInternal(gameObject, *component);
        return *component;
    }
};

TEST_F(GameObjectConsistencyTests, AnEmptyGameObjectGetsATransformAtIndexZero)
{
    GameObject& go = MakeGameObject("Bare");
    LogCapture capture;
    go.CheckConsistency();
    EXPECT_EQ(capture.Errors(), Messages({"Transform component could not be found on game object. Adding one!",
                                          "GameObject has multiple Transform components! Merged into single one."}));
    ASSERT_EQ(go.GetComponentCount(), 1);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(0), kTransformClassID);
}

TEST_F(GameObjectConsistencyTests, RepeatedEntriesKeepOneAndAreReportedEach)
{
    GameObject& go = MakeGameObjectWithTransform("Repeated");
    TestRecordingComponent& recorder = AddRecorder(go, "r");
    // Together with the entry from AddRecorder the recorder is now listed three times. One error
    // is logged per surplus entry, hence two equal messages, and the count falls from 4 to 2.
    GameObject::AddComponentInternal(go, recorder);
    GameObject::AddComponentInternal(go, recorder);
    LogCapture capture;
    go.CheckConsistency();
    const std::string message =
        "Object GameObject (named 'Repeated') has multiple entries of the same TestRecordingComponent component. Removing it!";
    EXPECT_EQ(capture.Errors(), Messages({message, message}));
    EXPECT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(go.GetComponentPtrAtIndex(1), &recorder);
}

TEST_F(GameObjectConsistencyTests, OwnersAreRepairedOrForeignEntriesDropped)
{
    GameObject& owner = MakeGameObjectWithTransform("Owner");
    GameObject& lister = MakeGameObjectWithTransform("Lister");
    TestRecordingComponent& foreign = AddRecorder(lister, "foreign");
    GameObject::AddComponentInternal(owner, foreign);  // now owned by Owner, listed by both

    // An entry whose component lost its owner: replace the foreign entry's slot
    // in a second object's list with an unowned component.
    TestRecordingComponent& orphan = Make<TestRecordingComponent>();
    GameObject& repaired = MakeGameObjectWithTransform("Repaired");
    TestRecordingComponent& placeholder = AddRecorder(repaired, "placeholder");
    // Changes only the list: the orphan still has no owner, and the placeholder still points to
    // Repaired although its entry is gone.
    repaired.SetComponentAtIndexInternal(PPtr<Component>(&orphan), 1);

    LogCapture capture;
    // The entry is dropped because its component names another owner. The component itself stays
    // alive and stays with Owner, at index 1 behind the transform.
    lister.CheckConsistency();
    EXPECT_EQ(capture.Errors(), Messages({"Failed to load component (TestRecordingComponent)! Removing it!"}));
    EXPECT_EQ(lister.GetComponentCount(), 1);
    // Every bit of 61 lies inside 0x3F, so the expected value is 61 itself.
    EXPECT_EQ(foreign.GetHideFlags(), 61 & 0x3F);
    EXPECT_EQ(foreign.GetGameObjectPtr(), &owner);
    EXPECT_EQ(owner.GetComponentIndex(&foreign), 1);

    // Clearing before the next call limits the comparison to what that call logs.
    capture.Clear();
    // An entry without an owner is claimed instead of dropped: it stays listed and the orphan's
    // owner becomes Repaired.
    repaired.CheckConsistency();
    EXPECT_EQ(capture.Errors(), Messages({"Component (TestRecordingComponent) has a broken GameObject reference. Fixing!"}));
    EXPECT_EQ(orphan.GetGameObjectPtr(), &repaired);

    // The placeholder still names Repaired as its owner but is no longer listed.
    capture.Clear();
    placeholder.CheckConsistency();
    EXPECT_EQ(capture.Errors(), Messages({"CheckConsistency: GameObject does not reference component TestRecordingComponent. Fixing."}));
    // Appended at the end: the transform holds index 0 and the orphan index 1.
    EXPECT_EQ(repaired.GetComponentIndex(&placeholder), 2);
    // A listed or detached component is left alone.
    capture.Clear();
    placeholder.CheckConsistency();
    orphan.CheckConsistency();
    Make<TestRecordingComponent>().CheckConsistency();
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(GameObjectConsistencyTests, EntriesTakeTheClassIDOfTheirComponent)
{
    GameObject& go = MakeGameObjectWithTransform("Relabel");
    TestStandInComponent& standIn = AddStandIn(go, kBoxColliderClassID);
    // The entry keeps the class ID it got when the component was added, so it goes on saying
    // kBoxColliderClassID until the check refreshes it.
    standIn.PretendToBe(kTestStandInComponentClassID);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(1), kBoxColliderClassID);
    go.CheckConsistency();
    EXPECT_EQ(go.GetComponentClassIDAtIndex(1), kTestStandInComponentClassID);
}

// Transform at index 2 with a parent, a child and its own values; RectTransform
// at index 0.
class UniqueTransformTests : public GameObjectConsistencyTests
{
protected:
    void SetUp() override
    {
        GameObjectConsistencyTests::SetUp();
        go = &MakeGameObject("Mixed");
        rect = &AddPlain<UI::RectTransform>(*go);
        AddRecorder(*go, "r");
        plain = &AddPlain<Transform>(*go);
        plainID = plain->GetInstanceID();
        rectID = rect->GetInstanceID();

        parent = &Make<Transform>();
        sibling = &Make<Transform>();
        child = &Make<Transform>();
        // Linked before plain, which puts plain at child index 1. A survivor that takes over its
        // place is therefore expected at 1, not 0.
        LinkChild(*parent, *sibling);
        LinkChild(*parent, *plain);
        LinkChild(*plain, *child);
        // The rect transform keeps its defaults, so these values show which transform a merged
        // value came from.
        plain->SetLocalPosition(Vector3f(1, 2, 3));
        plain->SetLocalScale(Vector3f(2, 2, 2));
    }

    GameObject* go = nullptr;
    UI::RectTransform* rect = nullptr;
    Transform* plain = nullptr;
    Transform* parent = nullptr;
    Transform* sibling = nullptr;
    Transform* child = nullptr;
    int plainID = 0;
    int rectID = 0;
};

TEST_F(UniqueTransformTests, WithoutAddingAPlainTransformTheRectTransformSurvivesAndTakesEverything)
{
    EXPECT_FALSE(go->EnsureUniqueTransform(false, false));
    EXPECT_EQ(Object::IDToPointer(plainID), nullptr);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), rect);
    EXPECT_EQ(rect->GetParent(), parent);
    ASSERT_EQ(parent->GetChildrenCount(), 2);
    EXPECT_EQ(&parent->GetChild(1), rect);
    ASSERT_EQ(rect->GetChildrenCount(), 1);
    EXPECT_EQ(&rect->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    // The x and y of the local position (1, 2, 3) become the anchored position. The scale (2, 2,
    // 2) is equal on all axes, which gives the uniform type below.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(1, 2));
    EXPECT_EQ(rect->GetLocalTransformType(), kUniformScaleTransform);
}

TEST_F(UniqueTransformTests, AddingAPlainTransformKeepsItFirstWithTheRectTransformsPlace)
{
    // Values flow from rect to plain in this case: the position changes from (1, 2, 3) to (5, 6,
    // 7) and the scale from 2 to rect's 1.
    rect->SetLocalPosition(Vector3f(5, 6, 7));
    // The rect transform is a root here; the plain one keeps its own place.
    EXPECT_FALSE(go->EnsureUniqueTransform(true, true));
    EXPECT_EQ(Object::IDToPointer(rectID), nullptr);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), plain);
    EXPECT_EQ(plain->GetParent(), parent);
    EXPECT_EQ(plain->GetLocalPosition(), Vector3f(5, 6, 7));
    EXPECT_EQ(plain->GetLocalScale(), Vector3f(1, 1, 1));
    // One of the three bits is enough to pass; the others may be clear.
    EXPECT_NE(plain->GetPendingChangeMask() & (Transform::kChangePosition | Transform::kChangeRotation | Transform::kChangeScale), 0);
}

TEST_F(UniqueTransformTests, APersistentGameObjectIsReportedAndLeftAsItIs)
{
    // Persistent only during the call, which must log the error and leave all three components in
    // place.
    go->SetIsPersistent(true);
    LogCapture capture;
    go->CheckConsistency();
    go->SetIsPersistent(false);
    EXPECT_EQ(capture.Errors(), Messages({"Prefab has multiple Transform components! Removing them automatically would not be safe."}));
    EXPECT_EQ(go->GetComponentCount(), 3);
    EXPECT_NE(Object::IDToPointer(plainID), nullptr);
    EXPECT_EQ(plain->GetParent(), parent);
}

TEST_F(UniqueTransformTests, TwoTransformsOfOneClassKeepTheEarlierOnesValues)
{
    // Lands at index 3, so the list is rect, recorder, plain, second. Merging leaves the first
    // two.
    Transform& second = AddPlain<Transform>(*go);
    second.SetLocalPosition(Vector3f(9, 9, 9));
    int secondID = second.GetInstanceID();
    Transform& grandchild = Make<Transform>();
    LinkChild(second, grandchild);
    EXPECT_FALSE(go->EnsureUniqueTransform(false, true));
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 2);
    // The first merge (between the classes) copied values; the second did not.
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(grandchild.GetParent(), rect);
    // One child comes from plain and one from second: children move to the survivor even when the
    // values of their old parent are discarded.
    EXPECT_EQ(rect->GetChildrenCount(), 2);
}
}  // namespace
