/*
 * Checks how the renderer scene keeps its nodes, handles and visibility bytes in step with the
 * renderers that join and leave it. Tests make box renderers through the fixture, run the update
 * pass so that they join, then enable, disable or destroy them and read the scene back. SeeDynamic
 * stands in for a camera's culling result. The random test works the scene and SceneModel side by
 * side and compares them after every step, while the others fix single cases by hand. The scene is
 * shared between tests, so removal prevention, occlusion data and filled callback lists have to be
 * undone before a test ends.
 */
#include <algorithm>
#include <random>
#include <sstream>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using RendererSceneTest = RendererTest;

// One camera's sightings of the given handles (dynamic part).
void SeeDynamic(const std::vector<uint32_t>& handles)
{
    // Only the second list is filled. The handles go in unshifted, which fits the callers here
    // because none of them has static nodes in the scene. The copy gives a writable pointer and
    // lives until the call returns.
    IndexList lists[2];
    std::vector<uint32_t> copy(handles);
    lists[1].indices = copy.data();
    lists[1].size = static_cast<int>(copy.size());
    Vezod::GetRendererScene().SceneAfterCullingOutputReady(lists);
}

// ---------------------------------------------------------------------------
// Model-based: random operations against a plain model of the arrays.

// The scene as a plain model: renderer slots in handle order with their
// visibility bytes, the handles waiting for removal, and the notices each
// renderer should have heard.
struct SceneModel
{
    struct Slot
    {
        int renderer;
        // Bit 1 means seen since the last NotifyInvisible, bit 2 seen in the frame before that,
        // and bit 4 that the visible notice went out in this frame.
        uint8_t visibility;
    };
    std::vector<Slot> slots;
    // Handles, not renderers. They stay correct while they wait because no slot is added or moved
    // until EndCameraRender.
    std::vector<int> pending;
    std::vector<int> becameVisible, becameInvisible;
    // Kept per renderer rather than per slot, so that Leave can still tell whether an invisible
    // notice is owed after the slot is gone.
    std::vector<bool> visibleInScene;
    std::vector<int> handleOf;   // -1 when out of the scene

    explicit SceneModel(int count) : becameVisible(count), becameInvisible(count), visibleInScene(count), handleOf(count, -1) {}

    // A new slot goes at the end, so its handle is the old size. Its byte starts at 0, so the
    // first sighting gives a visible notice even if the renderer was visible during an earlier
    // stay.
    void Add(int r)
    {
        handleOf[r] = static_cast<int>(slots.size());
        slots.push_back({r, 0});
    }
    // Fills the hole with the last slot, visibility byte included, so the array stays dense and
    // only one handle changes. With five slots, removing 1 moves slot 4 to handle 1 and leaves 0,
    // 2 and 3 alone. Removing the last slot is just a pop.
    void RemoveSlot(int handle)
    {
        const int last = static_cast<int>(slots.size()) - 1;
        if (handle != last)
        {
            slots[handle] = slots[last];
            handleOf[slots[handle].renderer] = handle;
        }
        slots.pop_back();
    }
    // What the renderer side does as it leaves the scene.
    void Leave(int r, bool deferred)
    {
        // The handle has to be read before it is reset, since the slot is found only through it.
        // When deferred, the slot keeps its place and byte, so cameras can still see it.
        const int handle = handleOf[r];
        handleOf[r] = -1;
        if (deferred)
            pending.push_back(handle);
        else
            RemoveSlot(handle);
        // The invisible notice comes at once, even when the slot itself is removed later.
        if (visibleInScene[r])
        {
            visibleInScene[r] = false;
            ++becameInvisible[r];
        }
    }
    void EndCameraRender()
    {
        // Highest first, so that the last slot is never one that still waits. With nine slots and
        // 3 and 8 pending, going upwards would move the leaving slot 8 into 3 and then look for a
        // handle 8 that no longer exists.
        std::sort(pending.rbegin(), pending.rend());
        for (int handle : pending)
            RemoveSlot(handle);
        pending.clear();
    }
    void See(const std::vector<uint32_t>& handles)
    {
        for (uint32_t h : handles)
            slots[h].visibility |= 1;
        // Exactly 1 means seen now, not seen last frame and not yet notified. A byte of 2 turns
        // into 3 and gives no notice, because that renderer was visible already. Adding 4 makes it
        // 5, which keeps a second camera of the same frame quiet.
        for (Slot& slot : slots)
            if (slot.visibility == 1)
            {
                ++becameVisible[slot.renderer];
                visibleInScene[slot.renderer] = true;
                slot.visibility |= 4;
            }
    }
    void NotifyInvisible()
    {
        // Exactly 2 means seen in the previous frame but by no camera since. This has to be read
        // before the loop below ages the bytes.
        for (Slot& slot : slots)
            if (slot.visibility == 2)
            {
                ++becameInvisible[slot.renderer];
                visibleInScene[slot.renderer] = false;
            }
        // Starts a new frame: 1, 3 and 5 become 2, and everything else becomes 0. The notified bit
        // is dropped here too.
        for (Slot& slot : slots)
            slot.visibility = (slot.visibility & 1) ? 2 : 0;
    }
};

TEST_F(RendererSceneTest, RandomOperationsAgreeWithAPlainModel)
{
    constexpr int kRenderers = 40;
    constexpr int kSteps = 100000;
    std::vector<TestBoxRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i)
    {
        TestBoxRenderer& renderer = MakeBoxRenderer();
        // Disabled before the first pass, so no renderer joins and the scene starts as empty as
        // the model.
        renderer.SetEnabled(false);
        renderers.push_back(&renderer);
    }
    UpdatePass();
    SceneModel model(kRenderers);
    // A fixed seed repeats the same operations on each run with the same standard library, so a
    // reported step number can be reached again.
    std::mt19937 random(12345);
    bool culling = false;

    // Returns a description of the first difference, or an empty string. It returns text because a
    // fatal assertion can't be used in a function that returns a value; the caller asserts and
    // adds the step.
    auto check = [&](int step) -> std::string {
        Vezod::RendererScene& scene = Scene();
        // Compared first, because the loop below indexes model.slots with the scene's handles and
        // would run past its end if the scene had more nodes.
        if (scene.GetNodeCount() != static_cast<int>(model.slots.size()))
            return "node count";
        for (int h = 0; h < scene.GetNodeCount(); ++h)
        {
            const SceneModel::Slot& slot = model.slots[h];
            if (scene.GetNode(h).renderer != renderers[slot.renderer])
                return "renderer at handle " + std::to_string(h);
            if (scene.GetVisibility(h) != slot.visibility)
                return "visibility byte at handle " + std::to_string(h);
            // A node is flagged as disabled exactly while its removal waits, so outside culling no
            // node may carry the flag.
            const bool pending = std::find(model.pending.begin(), model.pending.end(), h) != model.pending.end();
            if (scene.GetNode(h).disabled != pending)
                return "disabled flag at handle " + std::to_string(h);
        }
        for (int r = 0; r < kRenderers; ++r)
        {
            if (renderers[r]->GetSceneHandle() != model.handleOf[r])
                return "handle of renderer " + std::to_string(r);
            if (renderers[r]->becameVisible != model.becameVisible[r] || renderers[r]->becameInvisible != model.becameInvisible[r])
                return "notices of renderer " + std::to_string(r);
        }
        if (!culling)
        {
            // Moves only mark boxes as out of date, so they are brought up to date before the
            // comparison. The test renderer's local box is centred on the origin, which puts the
            // world box's centre at the transform's position.
            scene.RecalculateDirtyBounds();
            for (int h = 0; h < scene.GetNodeCount(); ++h)
            {
                const Vector3f position = QueryTransform(renderers[model.slots[h].renderer]->GetGameObject())->GetPosition();
                if (scene.GetBoundingBox(h).GetCenter() != position)
                    return "box at handle " + std::to_string(h);
            }
        }
        (void)step;
        return std::string();
    };

    std::uniform_int_distribution<int> pick(0, kRenderers - 1);
    for (int step = 0; step < kSteps; ++step)
    {
        const int r = pick(random);
        TestBoxRenderer& renderer = *renderers[r];
        const int action = static_cast<int>(random() % 100);
        if (!culling)
        {
            if (action < 30)
            {
                // Enable; joins at the pass.
                const bool wasOut = !renderer.GetEnabled();
                // The pass also runs for a renderer that is enabled already, which must not give
                // it a second node. The model therefore adds a slot only if it was out before.
                renderer.SetEnabled(true);
                UpdatePass();
                if (wasOut)
                    model.Add(r);
            }
            else if (action < 50)
            {
                if (renderer.GetEnabled())
                {
                    renderer.SetEnabled(false);
                    model.Leave(r, false);
                }
            }
            else if (action < 75)
            {
                QueryTransform(renderer.GetGameObject())->SetPosition(Vector3f(float(random() % 100), float(step % 7), 0));
            }
            else if (action < 85)
            {
                Scene().NotifyInvisible();
                model.NotifyInvisible();
            }
            else
            {
                culling = true;
                Scene().SetPreventAddRemoveRenderer(true);
            }
        }
        else
        {
            // Only the last branch, with 20 chances in 100, ends culling, so a stretch lasts five
            // steps on average and can gather several deferred removals.
            if (action < 40)
            {
                // A camera sees some of the nodes (deferred ones included).
                std::vector<uint32_t> seen;
                for (int h = 0; h < Scene().GetNodeCount(); ++h)
                    if (random() % 3 == 0)
                        seen.push_back(static_cast<uint32_t>(h));
                SeeDynamic(seen);
                model.See(seen);
            }
            else if (action < 70)
            {
                if (renderer.GetEnabled())
                {
                    renderer.SetEnabled(false);
                    model.Leave(r, true);
                }
            }
            else if (action < 80)
            {
                // Additions are refused while cameras cull.
                if (!renderer.GetEnabled())
                {
                    renderer.SetEnabled(true);
                    Renderer::UpdateAllRenderersInternal(false);
                    ASSERT_FALSE(renderer.IsInScene());
                    // Disabled again so that the renderer stays out for good. Left enabled, it
                    // could join at a later pass while wasOut is false, and the model would miss
                    // it.
                    renderer.SetEnabled(false);
                }
            }
            else
            {
                culling = false;
                // Prevention is lifted before the camera ends, and the waiting removals are then
                // applied in one go.
                Scene().SetPreventAddRemoveRenderer(false);
                Scene().EndCameraRender();
                model.EndCameraRender();
            }
        }
        const std::string mismatch = check(step);
        ASSERT_TRUE(mismatch.empty()) << "step " << step << ": " << mismatch;
    }
    // The last step may fall inside culling. Without this the shared scene would stay closed to
    // additions and keep its deferred nodes for the next test.
    if (culling)
    {
        Scene().SetPreventAddRemoveRenderer(false);
        Scene().EndCameraRender();
    }
}

// ---------------------------------------------------------------------------
// Edge cases

TEST_F(RendererSceneTest, InvalidHandlesAreReportedAndChangeNothing)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    UpdatePass();
    // One below the range, one just past its end (1, with a single node) and one far outside. Each
    // gets its own log capture, so each must report exactly one error.
    for (int handle : {-1, Scene().GetNodeCount(), 1 << 30})
    {
        LogCapture log;
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Invalid SceneHandle"});
    }
    EXPECT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(Scene().GetNode(renderer.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&renderer));
}

TEST_F(RendererSceneTest, RemovingTheLastHandleMovesNothingAndOthersAreToldTheirNewHandle)
{
    TestBoxRenderer* renderers[3];
    for (TestBoxRenderer*& r : renderers)
        r = &MakeBoxRenderer();
    UpdatePass();
    // The renderer is looked up by its handle, so the test doesn't depend on the order in which
    // the pass adds them.
    const int lastHandle = Scene().GetNodeCount() - 1;
    TestBoxRenderer* last = nullptr;
    for (TestBoxRenderer* r : renderers)
        if (r->GetSceneHandle() == lastHandle)
            last = r;
    ASSERT_NE(last, nullptr);
    last->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    for (TestBoxRenderer* r : renderers)
    {
        if (r != last)
        {
            EXPECT_EQ(Scene().GetNode(r->GetSceneHandle()).renderer, static_cast<BaseRenderer*>(r));
        }
    }

    // Now the opposite case: with two nodes left, removing handle 0 moves the node at 1 into its
    // place, and that renderer must learn that its handle is 0.
    TestBoxRenderer* first = nullptr;
    for (TestBoxRenderer* r : renderers)
        if (r != last && r->GetSceneHandle() == 0)
            first = r;
    ASSERT_NE(first, nullptr);
    first->SetEnabled(false);
    ASSERT_EQ(Scene().GetNodeCount(), 1);
    for (TestBoxRenderer* r : renderers)
    {
        if (r != last && r != first)
        {
            EXPECT_EQ(r->GetSceneHandle(), 0);
        }
    }
}

TEST_F(RendererSceneTest, DeferredRemovalsApplyHighestFirstAtTheEndOfTheCamera)
{
    std::vector<TestBoxRenderer*> renderers;
    for (int i = 0; i < 9; ++i)
        renderers.push_back(&MakeBoxRenderer());
    UpdatePass();
    TestBoxRenderer* atHandle[9] = {};
    for (TestBoxRenderer* r : renderers)
        atHandle[r->GetSceneHandle()] = r;

    Scene().SetPreventAddRemoveRenderer(true);
    atHandle[3]->SetEnabled(false);
    atHandle[7]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 9);
    EXPECT_TRUE(Scene().GetNode(3).disabled);
    EXPECT_TRUE(Scene().GetNode(7).disabled);
    // The renderer is out at once and has no handle, although its node stays until the camera
    // ends.
    EXPECT_EQ(atHandle[3]->GetSceneHandle(), -1);
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().EndCameraRender();

    // 7 went first (8 took its place), then 3 (the node from 8, now at 7, took it).
    ASSERT_EQ(Scene().GetNodeCount(), 7);
    EXPECT_EQ(Scene().GetNode(3).renderer, static_cast<BaseRenderer*>(atHandle[8]));
    EXPECT_EQ(Scene().GetNode(6).renderer, static_cast<BaseRenderer*>(atHandle[6]));
    EXPECT_EQ(atHandle[8]->GetSceneHandle(), 3);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 0u);
}

TEST_F(RendererSceneTest, ARendererDestroyedWhileItsRemovalIsDeferredLeavesNoNodePointingAtIt)
{
    TestBoxRenderer& keep = MakeBoxRenderer();
    TestBoxRenderer& doomed = MakeBoxRenderer();
    UpdatePass();
    // Both are made visible first, so that the destroyed renderer would be due an invisible notice
    // if its node still pointed at it.
    SeeDynamic({0, 1});
    Scene().SetPreventAddRemoveRenderer(true);
    // Kept only as an address to compare with; it must not be dereferenced after the destruction.
    const BaseRenderer* doomedBase = &doomed;
    Destroy(doomed.GetGameObject());
    for (int h = 0; h < Scene().GetNodeCount(); ++h)
        EXPECT_NE(Scene().GetNode(h).renderer, doomedBase);
    // The frame goes on: no notice may reach the destroyed renderer.
    Scene().NotifyInvisible();
    Scene().NotifyInvisible();
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().EndCameraRender();
    ASSERT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(Scene().GetNode(0).renderer, static_cast<BaseRenderer*>(&keep));
    EXPECT_EQ(keep.GetSceneHandle(), 0);
}

TEST_F(RendererSceneTest, AdditionsAreRefusedWhileCamerasCull)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    Scene().SetPreventAddRemoveRenderer(true);
    // The direct call shows the refusal in its return value; the pass after it shows that the
    // ordinary way in is closed as well.
    EXPECT_EQ(Scene().AddRenderer(&renderer), -1);
    UpdatePass();
    EXPECT_FALSE(renderer.IsInScene());
    Scene().SetPreventAddRemoveRenderer(false);
    renderer.SetVisible(true);
    UpdatePass();
    EXPECT_TRUE(renderer.IsInScene());
}

// In the model's terms the byte goes 0, then 5 at the first camera with one notice, and stays 5 at
// the second. The next NotifyInvisible turns it into 2 without a notice, and the one after finds
// 2, sends the invisible notice and leaves 0.
TEST_F(RendererSceneTest, VisibilityNoticesFollowTheFrames)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    UpdatePass();
    const uint32_t handle = static_cast<uint32_t>(renderer.GetSceneHandle());
    // Frame N: two cameras see it, one notice.
    Scene().NotifyInvisible();
    SeeDynamic({handle});
    SeeDynamic({handle});
    EXPECT_EQ(renderer.becameVisible, 1);
    EXPECT_TRUE(renderer.IsVisibleInScene());
    // Frame N+1: nobody sees it; N+2 starts with the notice.
    Scene().NotifyInvisible();
    EXPECT_EQ(renderer.becameInvisible, 0);
    Scene().NotifyInvisible();
    EXPECT_EQ(renderer.becameInvisible, 1);
    EXPECT_FALSE(renderer.IsVisibleInScene());
}

TEST_F(RendererSceneTest, AMovedVisibleNodeGetsNoSecondVisibleNotice)
{
    TestBoxRenderer& first = MakeBoxRenderer();
    TestBoxRenderer& second = MakeBoxRenderer();
    UpdatePass();
    SeeDynamic({0, 1});
    TestBoxRenderer& atZero = first.GetSceneHandle() == 0 ? first : second;
    TestBoxRenderer& atOne = first.GetSceneHandle() == 0 ? second : first;
    // Removal isn't prevented here, so the node at 1 moves to 0 immediately. Its visibility byte
    // must move with it: a byte reset to 0 would make the next sighting look like the first.
    atZero.SetEnabled(false);
    ASSERT_EQ(atOne.GetSceneHandle(), 0);
    // Another camera of the same frame sees the moved node.
    SeeDynamic({0});
    EXPECT_EQ(atOne.becameVisible, 1);
    // And frames later it still leaves once.
    Scene().NotifyInvisible();
    Scene().NotifyInvisible();
    EXPECT_EQ(atOne.becameInvisible, 1);
}

// Occlusion data made up by the test: object j stands for renderer entry userIDs[j].
class FabricatedOcclusionData : public ISceneOcclusionData
{
public:
    // The renderers are borrowed, not owned. GetRenderer doesn't check its entry, so a caller has
    // to compare it with GetRendererCount first, as the case with user ids 77 and 0xFFFFFFFF
    // requires.
    std::vector<uint32_t> userIDs;
    std::vector<Object*> renderers;
    int GetObjectCount() const override { return static_cast<int>(userIDs.size()); }
    uint32_t GetObjectUserID(int object) const override { return userIDs[object]; }
    int GetRendererCount() const override { return static_cast<int>(renderers.size()); }
    Object* GetRenderer(uint32_t entry) const override { return renderers[entry]; }
};

TEST_F(RendererSceneTest, OcclusionLayoutsAlignStaticHandlesWithTheirObjects)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> userIDs;
        // The renderer (index into made) expected at each static handle; -1 a placeholder.
        std::vector<int> expected;
    };
    // The first object to claim a renderer gets it. With ids 2, 2, 0, object 0 takes renderer 2,
    // object 1 finds it taken and gets a placeholder, and object 2 takes renderer 0. Missing
    // entries and ids out of range end as placeholders too, so handle and object index stay equal.
    const Case cases[] = {
        {"second renderer missing", {0, 1, 2}, {0, -1, 2}},
        {"two objects claim one renderer", {2, 2, 0}, {2, -1, 0}},
        {"user id out of range", {0, 77, 0xFFFFFFFFu}, {0, -1, -1}},
        {"reversed", {2, 1, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<TestBoxRenderer*> made;
        for (int i = 0; i < 4; ++i)
            made.push_back(&MakeBoxRenderer());
        UpdatePass();
        FabricatedOcclusionData data;
        data.userIDs = c.userIDs;
        // Entry 1 is not loaded; entry 3 is a renderer not named by any object.
        data.renderers = {made[0], nullptr, made[2]};
        if (std::string(c.name) == "reversed")
            data.renderers[1] = made[1];
        Scene().SetOcclusionData(&data);
        // A layout before this one leaves stale indexes behind.
        Scene().InitializeUmbra();
        Scene().InitializeUmbra();
        ASSERT_EQ(Scene().GetStaticObjectCount(), 3);
        for (int h = 0; h < 3; ++h)
        {
            const SceneNode& node = Scene().GetNode(h);
            EXPECT_EQ(node.occlusionIndex, h);
            const BaseRenderer* expected = c.expected[h] == -1 ? nullptr : made[c.expected[h]];
            EXPECT_EQ(node.renderer, expected) << h;
        }
        for (TestBoxRenderer* r : made)
        {
            if (r->IsInScene())
            {
                EXPECT_EQ(Scene().GetNode(r->GetSceneHandle()).renderer, static_cast<BaseRenderer*>(r));
            }
        }
        EXPECT_EQ(Scene().GetDynamicObjectCount(), Scene().GetNodeCount() - 3);
        // Dropping the data removes the placeholders and the static part.
        Scene().SetOcclusionData(nullptr);
        Scene().CleanupPVSAndRequestRebuild();
        EXPECT_EQ(Scene().GetStaticObjectCount(), 0);
        EXPECT_EQ(Scene().GetNodeCount(), 4);
        // The start of a camera settles the requested rebuild; with no data set, the request must
        // not stay open.
        Scene().BeginCameraRender();
        EXPECT_FALSE(Scene().IsRebuildRequested());
        // Each case counts nodes from an empty scene, so its four renderers have to go before the
        // next one.
        for (TestBoxRenderer* r : made)
            Destroy(r->GetGameObject());
    }
}

TEST_F(RendererSceneTest, AStaticRemovalLeavesAPlaceholder)
{
    std::vector<TestBoxRenderer*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(&MakeBoxRenderer());
    UpdatePass();
    FabricatedOcclusionData data;
    data.userIDs = {0, 1};
    data.renderers = {made[0], made[1]};
    Scene().SetOcclusionData(&data);
    Scene().InitializeUmbra();
    // Handle 0 belongs to occlusion object 0, so the hole can't be filled with the last node as in
    // the dynamic part. The node stays with a null renderer, and the count stays 3 until the
    // cleanup drops the placeholder.
    made[0]->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(Scene().GetNode(0).renderer, nullptr);
    EXPECT_EQ(made[1]->GetSceneHandle(), 1);
    Scene().SetOcclusionData(nullptr);
    Scene().CleanupUmbra();
    EXPECT_EQ(Scene().GetNodeCount(), 2);
}

TEST_F(RendererSceneTest, AFullCallbackListIsReportedAndTheSceneStillWorks)
{
    CallbackArray<const IndexList&, CullResults&>& list = GlobalCallbacks::Get().sceneCullingOutputReady;
    struct Filler
    {
        static void Function(const IndexList&, CullResults&) {}
    };
    // Fills just the free places, so that callbacks registered earlier stay in the list and the
    // next registration is the first to fail.
    const int free = CallbackArray<>::kMaxCallback - list.Count();
    for (int i = 0; i < free; ++i)
        list.Register(&Filler::Function);
    {
        // The inner scope destroys the second scene while the list is still full. The final count
        // then shows that the list is back at its earlier size.
        LogCapture log;
        Vezod::RendererScene scene;
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."});
        EXPECT_FALSE(scene.IsListeningToCulling());
    }
    for (int i = 0; i < free; ++i)
        list.Unregister(&Filler::Function);
    EXPECT_EQ(list.Count(), CallbackArray<>::kMaxCallback - free);
}
}  // namespace
