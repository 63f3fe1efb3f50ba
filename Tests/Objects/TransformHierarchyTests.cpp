// Parenting, sibling order and name paths of transforms.
#include <glm/gtc/matrix_transform.hpp>

#include "Tests/Objects/TransformTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Vezod::GameObject;

class TransformHierarchyTests : public TransformTestFixture
{
protected:
    // Names come in iteration order, which is the sibling order, so one comparison checks both
    // membership and order.
    static std::vector<std::string> ChildNames(const Transform& parent)
    {
        std::vector<std::string> names;
        for (const Transform* child : parent)
            names.push_back(child->GetName());
        return names;
    }
    // Each comparison adds 0 or 1. Tests use the count to catch messages that are missing as well
    // as ones sent twice.
    static int Count(const std::vector<TransformEvent>& events, const char* gameObject, const char* message)
    {
        int count = 0;
        for (const TransformEvent& e : events)
            count += e.gameObject == gameObject && e.message == message;
        return count;
    }
};

TEST_F(TransformHierarchyTests, KeepingTheWorldPoseMatchesTheOracle)
{
    std::vector<LocalTRS> parentChain = MakeRandomChain(3, 21);
    // A uniform scale on the last link gives the reparenting a clear factor of 2 to divide out.
    parentChain[2].scale = Vector3f(2.0f, 2.0f, 2.0f);
    Transform* parent = nullptr;
    for (const LocalTRS& trs : parentChain)
    {
        // Each transform hangs below the one made before it, so after the loop parent points at
        // the deepest link.
        Transform& t = MakeTransform("P", parent);
        t.SetLocalTRS(trs.position, trs.rotation, trs.scale);
        parent = &t;
    }
    Transform& child = MakeTransform("Child");
    LocalTRS childTRS = {Vector3f(1.0f, -2.0f, 0.5f), Normalize(Quaternionf(0.2f, 0.1f, -0.4f, 0.8f)), Vector3f(1.5f, 1.5f, 1.5f)};
    child.SetLocalTRS(childTRS.position, childTRS.rotation, childTRS.scale);
    // World values are read while the child still has no parent; they are the reference for the
    // checks after reparenting.
    Vector3f position = child.GetPosition();
    Quaternionf rotation = child.GetRotation();
    Vector3f lossy = child.GetWorldScaleLossy();

    ASSERT_TRUE(child.SetParent(parent, Transform::kKeepWorldPose));
    EXPECT_NEAR(0.0f, Magnitude(child.GetPosition() - position), 1e-4f);
    // A quaternion and its negative stand for the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(1.0f, std::fabs(Dot(child.GetRotation(), rotation)), 1e-5f);
    EXPECT_NEAR(0.0f, Magnitude(child.GetWorldScaleLossy() - lossy), 1e-4f);
    // Parent scales 0.9..1.1, 0.9..1.1 and 2: the uniform parts divide out.
    glm::dmat4 parentWorld = OracleWorldMatrix(parentChain, 3);
    // The expected position is rebuilt in double precision from the raw chain values, not read
    // back from Transform. The fourth component 1 makes the matrix apply its translation too.
    glm::dvec4 oracle = parentWorld * glm::dvec4(child.GetLocalPosition().x, child.GetLocalPosition().y, child.GetLocalPosition().z, 1.0);
    EXPECT_NEAR(position.x, oracle.x, 1e-4);
    EXPECT_NEAR(position.y, oracle.y, 1e-4);
    EXPECT_NEAR(position.z, oracle.z, 1e-4);
}

TEST_F(TransformHierarchyTests, ParentOptionsDecideWhatIsKept)
{
    Transform& parent = MakeListeningTransform("Parent");
    // Scale 2 and offset 10 make the options easy to tell apart in numbers: a child kept locally
    // at x = 1 ends up at 10 + 2 * 1 = 12 in the world.
    parent.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    parent.SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));

    Transform& keepWorld = MakeListeningTransform("KeepWorld");
    keepWorld.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(keepWorld.SetParent(&parent, Transform::kKeepWorldPose));
    // Keeping world scale 1 below a parent of scale 2 needs a local scale of 1 / 2.
    EXPECT_NEAR(0.5f, keepWorld.GetLocalScale().x, 1e-6f);
    EXPECT_NEAR(1.0f, keepWorld.GetPosition().x, 1e-5f);

    Transform& keepLocal = MakeListeningTransform("KeepLocal");
    keepLocal.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    keepLocal.SendTransformChanged(0);
    // Discards the messages of the set-up, so the counts below belong to SetParent alone.
    TakeEvents();
    ASSERT_TRUE(keepLocal.SetParent(&parent, Transform::kKeepLocalValues));
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), keepLocal.GetLocalPosition());
    EXPECT_FLOAT_EQ(12.0f, keepLocal.GetPosition().x);
    std::vector<TransformEvent> events = TakeEvents();
    EXPECT_EQ(1, Count(events, "KeepLocal", "OnBeforeTransformParentChanged"));
    EXPECT_EQ(1, Count(events, "KeepLocal", "OnTransformParentChanged"));
    EXPECT_EQ(1, Count(events, "Parent", "OnTransformChildrenChanged"));
    // The event is compared as a whole, so the change mask has to match exactly and not just
    // contain some of these bits.
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), TransformEvent{"KeepLocal", "OnTransformChanged", 0x2B}));

    // Option 8: lists only, no message, but the cache is still invalidated.
    Transform& quiet = MakeListeningTransform("Quiet");
    Matrix4x4f m;
    quiet.CalculateTransformMatrix(m);
    quiet.SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    // Computed again after the move, so that a missing cached matrix at the end can be blamed on
    // SetParent and not on SetLocalPosition.
    quiet.CalculateTransformMatrix(m);
    TakeEvents();
    ASSERT_TRUE(quiet.SetParent(&parent, Transform::kNoParentNotification));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), quiet.GetLocalPosition());
    EXPECT_FALSE(quiet.HasCachedTransformMatrix());

    // Children stand in the order in which they were attached, whichever option was used.
    EXPECT_EQ((std::vector<std::string>{"KeepWorld", "KeepLocal", "Quiet"}), ChildNames(parent)) << "appended last";
}

TEST_F(TransformHierarchyTests, ReparentingTellsBothParentsOnce)
{
    Transform& oldParent = MakeListeningTransform("Old");
    Transform& newParent = MakeListeningTransform("New");
    Transform& child = MakeListeningTransform("Child", &oldParent);
    // Creating the child below the old parent may already have sent messages; they must not count
    // towards the move.
    TakeEvents();
    ASSERT_TRUE(child.SetParent(&newParent));
    std::vector<TransformEvent> events = TakeEvents();
    EXPECT_EQ(1, Count(events, "Old", "OnTransformChildrenChanged"));
    EXPECT_EQ(1, Count(events, "New", "OnTransformChildrenChanged"));
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), TransformEvent{"Child", "OnTransformChanged", 0x20}));
    EXPECT_TRUE(ChildNames(oldParent).empty());

    // Setting the parent a transform already has counts as success but sends nothing, so callers
    // may repeat it without waking listeners.
    EXPECT_TRUE(child.SetParent(&newParent)) << "the current parent";
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(TransformHierarchyTests, RefusalsLeaveTheHierarchyUnchanged)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);

    // Root sits above the grandchild, so accepting this would close a loop and walks up the
    // parents would never end.
    EXPECT_FALSE(root.SetParent(&grandchild)) << "a cycle";
    EXPECT_FALSE(root.SetParent(&root)) << "itself";
    EXPECT_EQ(nullptr, root.GetParent());

    Transform& other = MakeTransform("Other");
    // The state is set by hand to put the object in the middle of an activation without running
    // one.
    other.GetGameObject().SetActivatingInternal(true);
    {
        LogCapture capture;
        EXPECT_FALSE(grandchild.SetParent(&other));
        EXPECT_EQ(std::vector<std::string>{"Cannot change GameObject hierarchy while activating or deactivating the parent."},
                  capture.Errors());
    }
    // Reset before the next case, so that the next refusal can come from the old parent alone.
    other.GetGameObject().SetActivatingInternal(false);
    child.GetGameObject().SetActivatingInternal(true);
    {
        LogCapture capture;
        // Detaching changes the old parent's child list too, so that parent's state blocks the
        // move even though there is no new parent.
        EXPECT_FALSE(grandchild.SetParent(nullptr)) << "the current parent is being activated";
        EXPECT_EQ(1u, capture.Errors().size());
    }
    child.GetGameObject().SetActivatingInternal(false);
    // Both directions of the link are checked, the parent pointer and the child list, since a
    // refusal halfway through could leave them disagreeing.
    EXPECT_EQ(&child, grandchild.GetParent());
    EXPECT_EQ(std::vector<std::string>{"Grandchild"}, ChildNames(child));
}

TEST_F(TransformHierarchyTests, RemoveFromParentLeavesNoParentReference)
{
    Transform& parent = MakeListeningTransform("Parent");
    Transform& a = MakeListeningTransform("A", &parent);
    MakeListeningTransform("B", &parent);
    TakeEvents();
    // With true the affected objects are told about the removal; the call with false further down
    // edits the links silently.
    a.RemoveFromParent(true);
    EXPECT_EQ(std::vector<std::string>{"B"}, ChildNames(parent));
    EXPECT_EQ(nullptr, a.GetParent()) << "a parent destroyed first must not be reachable from the detached child";
    // A detached transform is its own root, so GetRoot doesn't return null or the former parent.
    EXPECT_EQ(&a, &a.GetRoot());
    std::vector<TransformEvent> events = TakeEvents();
    EXPECT_EQ(1, Count(events, "A", "OnBeforeTransformParentChanged"));
    EXPECT_EQ(1, Count(events, "Parent", "OnTransformChildrenChanged"));
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), TransformEvent{"A", "OnTransformChanged", 0x20}));

    // B has moved up to index 0 after A left the list.
    Transform& b = parent.GetChild(0);
    b.RemoveFromParent(false);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(0, parent.GetChildrenCount());
}

TEST_F(TransformHierarchyTests, SiblingOrder)
{
    Transform& parent = MakeTransform("P");
    Transform& a = MakeListeningTransform("A", &parent);
    Transform& b = MakeListeningTransform("B", &parent);
    Transform& c = MakeListeningTransform("C", &parent);
    // Sent once before the steps, and the resulting messages are dropped, so each step below
    // starts from an empty event list.
    a.SendTransformChanged(0), b.SendTransformChanged(0), c.SendTransformChanged(0);
    TakeEvents();

    struct Step
    {
        Transform* moved;
        int index;
        std::vector<std::string> order;
        bool notified;
    };
    // The steps build on each other, starting from A, B, C. Index -1 means the last place, and an
    // index beyond the end is cut to it. In the third step A already stands at 1, so the order
    // stays and no message goes out.
    const Step steps[] = {
        {&a, -1, {"B", "C", "A"}, true},
        {&b, 0x7FFFFFFF, {"C", "A", "B"}, true},
        {&a, 1, {"C", "A", "B"}, false},
        {&b, 0, {"B", "C", "A"}, true},
        {&c, 2, {"B", "A", "C"}, true},
    };
    for (const Step& step : steps)
    {
        step.moved->SetSiblingIndexInternal(step.index, true);
        EXPECT_EQ(step.order, ChildNames(parent)) << step.moved->GetName() << " to " << step.index;
        std::vector<TransformEvent> events = TakeEvents();
        // Checked in both directions: a real move must send something, and a move to the current
        // place must send nothing.
        EXPECT_EQ(step.notified, !events.empty());
        if (step.notified)
        {
            EXPECT_EQ(1, Count(events, step.moved->GetName(), "OnTransformParentChanged")) << "a listener hears the reorder";
        }
    }
    EXPECT_EQ(0, b.GetOrder());
    EXPECT_EQ(1, a.GetOrder());
    EXPECT_EQ(2, c.GetOrder());
    // The order is B, A, C at this point, so A precedes C and nothing precedes B.
    EXPECT_EQ(&a, c.FindPreviousSibling());
    EXPECT_EQ(nullptr, b.FindPreviousSibling());

    b.MoveAfter(&c);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), ChildNames(parent)) << "after the last sibling: the end";
    // A null sibling means the front: A, C, B becomes C, A, B.
    c.MoveAfter(nullptr);
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), ChildNames(parent));
    // Moving towards the end shifts the siblings in between: B slides forward as A leaves, and A
    // lands behind it, giving C, B, A.
    a.MoveAfter(&b);
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), ChildNames(parent));
    // Clears the messages of the three moves above, so the emptiness check covers the last call
    // alone.
    TakeEvents();
    c.MoveAfter(&c);
    EXPECT_TRUE(TakeEvents().empty()) << "after itself: nothing";
}

TEST_F(TransformHierarchyTests, ReorderingWithoutAListenerSendsNoParentMessage)
{
    Transform& parent = MakeTransform("P");
    Transform& quiet = MakeTransform("Quiet", &parent);
    Transform& listening = MakeListeningTransform("L", &parent);
    listening.SendTransformChanged(0);
    MakeTransform("Other", &parent);
    TakeEvents();
    // Moves Quiet from 0 to 2, which shifts L from 1 to 0. That shift is a side effect for L and
    // must not be reported to it.
    quiet.SetSiblingIndexInternal(2, true);
    // Only "L" has a listener, and its hearing comes from no change of its own.
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(TransformHierarchyTests, QueriesAndListEdits)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    // Depth counts the parents above a transform, so a root has 0 and two levels further down
    // gives 2.
    EXPECT_EQ(2, GetTransformDepth(grandchild));
    EXPECT_EQ(0, GetTransformDepth(root));
    EXPECT_TRUE(IsChildOrSameTransform(grandchild, root));
    EXPECT_TRUE(IsChildOrSameTransform(&grandchild, &grandchild));
    EXPECT_FALSE(IsChildOrSameTransform(root, grandchild));
    // A null child belongs to nothing; the pointer overload answers false and doesn't follow it.
    EXPECT_FALSE(IsChildOrSameTransform(nullptr, &root));
    EXPECT_EQ(&root, &grandchild.GetRoot());
    EXPECT_EQ(0, root.GetOrder());
    // Find looks at direct children and not at deeper levels, and reports a miss with end().
    EXPECT_EQ(root.end(), root.Find(&grandchild));

    // Two separate edits are checked: first the children of child lose their parent pointer, then
    // the list of root loses child.
    child.ClearChildrenParentPointer();
    EXPECT_EQ(nullptr, grandchild.GetParent());
    root.ClearChild(&child);
    EXPECT_EQ(0, root.GetChildrenCount());
}

// ---------------------------------------------------------------------------
// Paths

TEST_F(TransformHierarchyTests, RelativePaths)
{
    Transform& root = MakeTransform("Root");
    Transform& firstA = MakeTransform("A", &root);
    // Has the same name as its sibling on purpose, so a search that settles for the first match
    // would miss B.
    Transform& secondA = MakeTransform("A", &root);
    Transform& b = MakeTransform("B", &secondA);
    Transform& sibling = MakeTransform("Sibling", &root);
    Transform& dots = MakeTransform("..x", &root);
    (void)firstA;

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // The up step must be exactly "..", so "..x" is an ordinary name. Going above the root gives
    // null, even when a name follows. A slash at the end is ignored, and a name has to match in
    // full and in case.
    const Case cases[] = {
        {&root, "", &root},
        {&root, "A/B", &b},  // the first A has no B: the second one is searched
        {&b, "..", &secondA},
        {&root, "..", nullptr},
        {&b, "../../Sibling", &sibling},
        {&root, "../A", nullptr},
        {&root, "..x", &dots},
        {&root, "a", nullptr},  // case-sensitive
        {&root, "Sib", nullptr},
        {&root, "A/B/", &b},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindRelativeTransformWithPath(*c.from, c.path)) << c.path;

    // Self flag and cached flag are both set by hand, because nothing here runs the normal
    // deactivation that would keep them in step.
    secondA.GetGameObject().SetSelfActiveInternal(false);
    secondA.GetGameObject().SetActiveCachedInternal(0);
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, "A/B", true)) << "the inactive A is skipped";
    // Without the active filter the same inactive branch is still searched, so the null above
    // comes from the filter alone.
    EXPECT_EQ(&b, FindRelativeTransformWithPath(root, "A/B", false));
}

TEST_F(TransformHierarchyTests, TheRecursionLimitEndsHostilePaths)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("C", &root);
    // Each "C/../" pair climbs down and up again: two levels of recursion, 2200 in all.
    std::string path;
    for (int i = 0; i < 1100; ++i)
        path += "C/../";
    // Every climb returns to the root, so without a limit this path would simply resolve to the
    // child. The null result therefore shows that the limit stopped it.
    path += "C";
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(root, path.c_str()));
    // A counter left high by the aborted search would make this short path fail as well.
    EXPECT_EQ(&child, FindRelativeTransformWithPath(root, "C/../C/../C")) << "the counter is back to 0 afterwards";
}

TEST_F(TransformHierarchyTests, ActivePaths)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    // Repeats the names one level down, giving Root/Child/Root/Child. This separates searches that
    // start at the top from those that may start anywhere.
    Transform& nested = MakeTransform("Root", &child);
    Transform& nestedChild = MakeTransform("Child", &nested);
    // A prefix of "Camera", there to catch a comparison that stops at the end of the shorter name.
    MakeTransform("Cam");
    (void)nestedChild;

    EXPECT_EQ(&child, FindActiveTransformWithPath("/Root/Child"));
    EXPECT_EQ(&root, FindActiveTransformWithPath("/Root"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("Camera/Child"));
    // A leading slash anchors the path at a transform without a parent, and Child is never one,
    // although two active transforms have that name.
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/Child"));
    // Without the slash either Root may be the start, and the order of the search isn't promised,
    // so both results are accepted.
    Transform* found = FindActiveTransformWithPath("Root/Child");
    EXPECT_TRUE(found == &child || found == &nestedChild);
    // The leading slash makes the search ignore where it starts: from nested, the path still leads
    // to the outer Child.
    EXPECT_EQ(&child, FindRelativeTransformWithPath(nested, "/Root/Child")) << "an absolute relative path";

    // Any active Root can start a path that is not absolute.
    EXPECT_EQ(&nestedChild, FindActiveTransformWithPath("Child/Root/Child"));
}

TEST_F(TransformHierarchyTests, PathBuildingAndNameSearch)
{
    Transform& root = MakeTransform("Root");
    Transform& child = MakeTransform("Child", &root);
    Transform& grandchild = MakeTransform("Grandchild", &child);
    MakeTransform("Other", &root);
    // The given root is left out of the path; with null the path starts at the topmost transform.
    EXPECT_EQ("Child/Grandchild", CalculateTransformPath(&grandchild, &root));
    EXPECT_EQ("Root/Child/Grandchild", CalculateTransformPath(&grandchild, nullptr));
    // Start and root being the same gives an empty path, which FindRelativeTransformWithPath
    // resolves to the start itself, so the two functions stay inverse to each other.
    EXPECT_EQ("", CalculateTransformPath(&root, &root));
    EXPECT_EQ("", CalculateTransformPath(nullptr, &root));
    EXPECT_EQ(&grandchild, FindRelativeTransformWithPath(root, CalculateTransformPath(&grandchild, &root).c_str()));

    std::string path;
    // The slash goes in only when the path already has text, so the first name gets none in front.
    AppendTransformPath(path, "A");
    AppendTransformPath(path, "B");
    EXPECT_EQ("A/B", path);

    // Searches below direct children too and considers the starting transform itself; a partial
    // name such as "Grand" is no match.
    EXPECT_EQ(&grandchild, FindTransformWithName(&root, "Grandchild"));
    EXPECT_EQ(&root, FindTransformWithName(&root, "Root"));
    EXPECT_EQ(nullptr, FindTransformWithName(&root, "Grand"));
}
}  // namespace
