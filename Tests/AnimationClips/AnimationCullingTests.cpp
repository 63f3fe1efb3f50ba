/*
 * Checks when a component is linked to the animation manager, which is what gets it updated: by
 * the visibility of its renderers, its enabled flag, and the choice between frames and fixed
 * steps. A frame here runs the scene first and culls with a camera after, so a change of
 * visibility is noticed at the end of a frame. The clip raises y by one a second, so y shows the
 * time the component was last updated to.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

namespace
{
class CullingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAnimationTestEngine(true); }

    // y rises by one a second for ten seconds, looping.
    AnimationClip& Rise()
    {
        AnimationClip& clip = scene.MakeClip("Rise", kWrapModeLoop);
        const Vector3f slope(0, 1, 0);
        // Both keys keep z at 5; a clip with z at 0 would pull the cube into the camera. Equal
        // slopes of 1 make y the clip time.
        AddPositionCurve(clip, "", {MakeKey(0.0f, Vector3f(0, 0, 5), slope, slope), MakeKey(10.0f, Vector3f(0, 10, 5), slope, slope)});
        return clip;
    }
    // A playing component on a cube five units in front of the origin.
    Animation& SeenCube(Vezod::GameObject*& object, bool withRenderer = true)
    {
        object = &scene.MakeObject("Cube", nullptr, Vector3f(0, 0, 5));
        if (withRenderer)
            m_Renderer = &scene.AddCubeRenderer(*object);
        return scene.AddAnimation(*object, {&Rise()}, true);
    }
    void Frame(Camera& camera)
    {
        scene.RunFrame();
        scene.CullFrame(camera);
    }
    static float Y(Vezod::GameObject& object) { return QueryTransform(object)->GetLocalPosition().y; }
    static void Turn(Camera& camera, float angle)
    {
        QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), angle));
    }

    AnimationScene scene{true};
    Renderer* m_Renderer = nullptr;
};

TEST_F(CullingTest, AnInvisibleComponentIsNotUpdatedAndCatchesUpWhenSeen)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    ASSERT_EQ(animation.GetContainedRenderers().size(), 1u);
    EXPECT_FALSE(animation.IsInManager()) << "nothing has been seen yet";
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0));
    Frame(camera);
    EXPECT_TRUE(m_Renderer->IsVisibleInScene());
    EXPECT_TRUE(animation.IsVisible());
    EXPECT_TRUE(animation.IsInManager());
    for (int i = 0; i < 3; ++i)
        Frame(camera);
    EXPECT_NEAR(Y(*object), float(scene.Time().GetCurTime()), 1e-4f);

    // Half a turn about y puts the cube behind the camera.
    Turn(camera, 3.14159265f);
    Frame(camera);
    EXPECT_FALSE(animation.IsVisible());
    EXPECT_FALSE(animation.IsInManager());
    // Read after the frame in which sight was lost, because that frame updated the component
    // before its cull.
    const float lost = Y(*object);
    for (int i = 0; i < 5; ++i)
        Frame(camera);
    EXPECT_EQ(Y(*object), lost) << "not updated while nothing is seen";

    Turn(camera, 0.0f);
    // The two halves of a frame are split so that the time can be read between them: the scene's
    // run leaves the unlinked component alone, and the cull makes it visible and brings y up to
    // that time.
    scene.RunFrame();
    const double now = scene.Time().GetCurTime();
    scene.CullFrame(camera);
    // One update covering the whole invisible time, at once.
    EXPECT_TRUE(animation.IsInManager());
    EXPECT_NEAR(Y(*object), float(now), 1e-4f);
}

TEST_F(CullingTest, SettingTheCullingTypeCollectsRenderersOrLinksAgain)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object);
    ASSERT_TRUE(animation.IsInManager());
    // A type beyond the two known ones is taken as culling by renderers.
    animation.SetCullingType(static_cast<Animation::CullingType>(2));
    EXPECT_EQ(animation.GetCullingType(), Animation::kCullingBasedOnRenderers);
    EXPECT_EQ(animation.GetContainedRenderers().size(), 1u);
    EXPECT_FALSE(animation.IsInManager());
    animation.SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_TRUE(animation.GetContainedRenderers().empty());
    EXPECT_TRUE(animation.IsInManager());
}

TEST_F(CullingTest, DeletingTheOnlyRendererUnlinksTheComponent)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0));
    Frame(camera);
    // The cube has to be seen first; otherwise the component would be unlinked already and the
    // deletion would prove nothing.
    ASSERT_TRUE(animation.IsInManager());
    scene.Destroy(*m_Renderer);
    EXPECT_TRUE(animation.GetContainedRenderers().empty());
    EXPECT_FALSE(animation.IsInManager());
    Frame(camera);
}

TEST_F(CullingTest, WithoutRenderersRendererCullingNeverAnimates)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object, false);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0));
    for (int i = 0; i < 4; ++i)
        Frame(camera);
    EXPECT_FALSE(animation.IsInManager());
    // There is no renderer to be seen, so y keeps the height the object was made with.
    EXPECT_EQ(Y(*object), 0.0f);
}

TEST_F(CullingTest, AnimatingPhysicsMovesTheComponentToTheFixedSteps)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object, false);
    animation.SetAnimatePhysics(true);
    // Still linked, though for the fixed steps now, so y follows the fixed time, which may lag
    // behind the frame time.
    EXPECT_TRUE(animation.IsInManager());
    for (int i = 0; i < 3; ++i)
        scene.RunFrame();
    EXPECT_NEAR(Y(*object), float(scene.Time().GetFixedTime()), 1e-4f);
    // Out of the per-frame list: the frame's own update leaves it alone.
    const float atFixedStep = Y(*object);
    // Advances the time and runs just the manager's frame update, without the fixed steps a whole
    // scene frame would include.
    scene.Time().Update();
    GetAnimationManager().Update();
    EXPECT_EQ(Y(*object), atFixedStep);
    // Back to the frames.
    animation.SetAnimatePhysics(false);
    scene.RunFrame();
    EXPECT_NEAR(Y(*object), float(scene.Time().GetCurTime()), 1e-4f);
}

TEST_F(CullingTest, ADisabledComponentIsNeverLinked)
{
    Vezod::GameObject* object = nullptr;
    Animation& animation = SeenCube(object);
    animation.SetEnabled(false);
    EXPECT_FALSE(animation.IsInManager());
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0));
    Frame(camera);
    // Visibility is tracked for a disabled component as well, which lets enabling it link at once
    // without another cull.
    EXPECT_TRUE(animation.IsVisible());
    EXPECT_FALSE(animation.IsInManager());
    animation.SetEnabled(true);
    EXPECT_TRUE(animation.IsInManager());
}
}  // namespace
