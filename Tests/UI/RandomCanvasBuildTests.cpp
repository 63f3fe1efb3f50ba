// Seeded random edits of a canvas tree between frames, with builds running on
// workers: elements made, moved, re-parented, enabled and disabled, given
// meshes of random sizes, colours, clip rectangles and groups, nested
// canvases toggling their sorting override, and hostile values from scripts.
// Whatever the edits, nothing crashes or touches freed memory, and every
// frame's draws read inside the written buffers. (The object model
// does not link into the clang fuzzers; this test covers the canvas level
// under AddressSanitizer, the fuzz target the build stages over plain data.)
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
// The fixture ends the job queue ahead of the base teardown, so no worker is still building when
// the scene's objects, meshes and materials are destroyed. This matters most when an assertion
// leaves the test early, before its own CompleteBuilds call.
class RandomCanvasBuildTest : public CanvasTest
{
protected:
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed and the test body never made the queue,
        // hence the check.
        if (JobQueueCreated())
            DestroyJobQueue();
        CanvasTest::TearDown();
    }
};

// A strip of `quads` quads over [0, quads) x [0, 1], each of its own four vertices.
Mesh& StripMesh(CanvasTest& test, Mesh& mesh, int quads)
{
    // Indices are 16 bits wide, so a strip can hold at most 16384 quads (65536 vertices). The test
    // asks for 40 at most.
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    for (int q = 0; q < quads; ++q)
    {
        // Each quad starts at vertex 4 * q: quad 2 has b = 8 and adds the triangles 8, 9, 10 and
        // 10, 11, 8.
        const uint16_t b = static_cast<uint16_t>(positions.size());
        for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
            positions.push_back(p + Vector3f(float(q), 0, 0));
        indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b});
    }
    // The mesh comes from MakeQuadMesh with colours and uvs for four vertices. Clearing it first
    // keeps those from being paired with a strip of another vertex count; afterwards only
    // positions and indices are set.
    mesh.Clear(true);
    mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    (void)test;
    return mesh;
}
}  // namespace

// Six seeds each run 30 frames of 12 edits, which is 360 edits per tree. Every seed starts from a
// fresh root canvas and must leave the manager's list empty for the next one.
TEST_F(RandomCanvasBuildTest, RandomEditsBetweenFramesKeepEveryDrawInsideItsBuffers)
{
    CreateJobQueue(2);
    LogCapture quiet;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        // One generator drives every choice of a seed, so the seed and frame in a failure message
        // are enough to replay it with the same build. Adding, removing or reordering a draw from
        // it changes all the edits that follow.
        std::mt19937 random(seed);
        // Gives 0 to n - 1. A zero n would divide by zero, so callers pass only lists that have an
        // entry.
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const auto value = [&]() {
            const float hostile[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f};
            // About one value in ten is hostile; the rest lie between -300 and 300. The pick(6)
            // must match the length of the array above.
            return pick(10) == 0 ? hostile[pick(6)] : std::uniform_real_distribution<float>(-300, 300)(random);
        };
        UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay);
        // These lists keep plain pointers across frames. That holds because edits only move,
        // disable or deactivate objects, and destruction waits for the end of the seed, when the
        // lists go too.
        std::vector<UI::Canvas*> canvases = {&root};
        std::vector<UI::CanvasRenderer*> elements;
        std::vector<Transform*> places = {&TransformOf(root)};
        for (int frame = 0; frame < 30; ++frame)
        {
            for (int edit = 0; edit < 12; ++edit)
            {
                // With no element yet, only cases 0 and 1 can come up and both make one, so the
                // cases that index the elements list always find an entry. Later the pick runs
                // from 0 to 10, with 10 landing in default.
                switch (pick(elements.empty() ? 2 : 11))
                {
                    case 0:
                    case 1:
                    {
                        UI::CanvasRenderer& element = MakeElement("element", *places[pick(int(places.size()))], Rectf(value(), value(), 20, 20));
                        elements.push_back(&element);
                        places.push_back(&TransformOf(element));
                        break;
                    }
                    case 2:
                    {
                        // The parent may be the root, another nested canvas or an element, so
                        // canvases also end up below elements.
                        UI::Canvas& nested = MakeCanvas("nested", UI::Canvas::ScreenOverlay, places[pick(int(places.size()))]);
                        canvases.push_back(&nested);
                        places.push_back(&TransformOf(nested));
                        break;
                    }
                    case 3:
                    {
                        // Re-parent an element anywhere that makes no cycle.
                        UI::CanvasRenderer& element = *elements[pick(int(elements.size()))];
                        TransformOf(element).SetParent(places[pick(int(places.size()))], Transform::kKeepLocalValues);
                        break;
                    }
                    case 4:
                    {
                        Vezod::GameObject& owner = elements[pick(int(elements.size()))]->GetGameObject();
                        if (owner.IsActive())
                            owner.Deactivate(Vezod::kNormalDeactivate);
                        else
                            owner.Activate();
                        break;
                    }
                    case 5:
                    {
                        UI::CanvasRenderer& element = *elements[pick(int(elements.size()))];
                        Mesh& mesh = MakeQuadMesh(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255));
                        // Sizes run from 1 quad (4 vertices, 6 indices) to 40 quads (160 vertices,
                        // 240 indices). A replaced mesh is not destroyed here: MakeQuadMesh tracks
                        // it until the fixture's teardown.
                        element.SetMesh(&StripMesh(*this, mesh, 1 + pick(40)));
                        break;
                    }
                    case 6:
                        elements[pick(int(elements.size()))]->SetColor(ColorRGBAf(value(), value(), value(), value()));
                        break;
                    case 7:
                    {
                        UI::CanvasRenderer& element = *elements[pick(int(elements.size()))];
                        // The clip rectangle takes its position and its size from value(), so
                        // negative, infinite and NaN extents all occur.
                        if (pick(2) == 0)
                            element.EnableRectClipping(Rectf(value(), value(), value(), value()));
                        else
                            element.DisableRectClipping();
                        element.SetShouldCull(pick(4) == 0);
                        break;
                    }
                    case 8:
                    {
                        Vezod::GameObject& owner = elements[pick(int(elements.size()))]->GetGameObject();
                        UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(owner.QueryComponentExactTypeImplementation(kCanvasGroupClassID));
                        // A group is added only on the first visit to an object; later visits
                        // change the one it has.
                        if (group == nullptr)
                            group = &AddGroup(owner);
                        group->SetAlpha(value());
                        group->SetIgnoreParentGroups(pick(3) == 0);
                        break;
                    }
                    case 9:
                    {
                        UI::Canvas& canvas = *canvases[pick(int(canvases.size()))];
                        canvas.SetOverrideSorting(pick(2) == 0);
                        // Orders stay within -3 to 3, which makes ties between canvases frequent.
                        canvas.SetSortingOrder(static_cast<int16_t>(pick(7) - 3));
                        // The root is never disabled, so the tree keeps a live canvas at its top.
                        if (&canvas != &root && pick(4) == 0)
                            canvas.SetEnabled(!canvas.GetEnabled());
                        break;
                    }
                    default:
                    {
                        UI::CanvasRenderer& element = *elements[pick(int(elements.size()))];
                        element.SetHasPopInstruction(pick(2) == 0);
                        // The count is -1, 0 or 1, and the material slot below is drawn separately
                        // from the same range, so negative counts and slots outside the count
                        // reach the setters.
                        element.SetMaterialCount(pick(3) - 1);
                        element.SetPopMaterialCount(1);
                        element.SetPopMaterial(&UIMaterial(), 0);
                        element.SetMaterial(&UIMaterial(), pick(3) - 1);
                        TransformOf(element).SetLocalScale(Vector3f(value(), 1, 1));
                        break;
                    }
                }
            }
            // Builds of even frames are left running into the next frame's edits.
            Manager().UpdateCanvasRectTransform();
            // Unlike UpdateCanvases, this does not wait for the builds, which is what lets edits
            // and drawing overlap with them.
            Manager().WillRenderCanvases();
            if (frame % 2 == 1)
            {
                // Dropping the earlier records limits the check below to this frame's draws.
                Device().draws.clear();
                Manager().RenderOverlays();
                for (const RecordedDraw& draw : Device().draws)
                    ASSERT_EQ(0, draw.outOfBoundsReads) << "seed " << seed << " frame " << frame;
            }
        }
        // Builds must finish before the objects they may read are destroyed.
        CompleteBuilds();
        // Destroying a hierarchy takes its children along, and re-parenting can put an older
        // object below a newer one. Looking each object up by its ID skips those already gone.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        // The next seed adds its own objects to this list, so the IDs of the destroyed ones are
        // dropped.
        m_GameObjects.clear();
        ASSERT_TRUE(Manager().GetCanvases().empty());
    }
}
