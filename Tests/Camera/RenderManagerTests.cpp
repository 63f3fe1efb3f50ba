// The render manager: depth order, changes queued while cameras render,
#include <algorithm>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
// cameras moving between the on-screen and off-screen lists, and the frame
// passes through the player's graphics services.
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

namespace
{
// Returns instance IDs in the render manager's own list order, so a test can check order as well
// as membership by comparing two vectors.
std::vector<int> OnscreenIDs()
{
    std::vector<int> ids;
    for (const PPtr<Camera>& camera : GetRenderManager().GetOnscreenCameras())
        ids.push_back(camera.GetInstanceID());
    return ids;
}

TEST_F(CameraTest, CamerasRenderInDepthOrderKeepingRegistrationOrderForTies)
{
    Camera& first = MakeCamera();
    first.SetDepth(1.0f);
    Camera& zero = MakeCamera();
    zero.SetDepth(0.0f);
    Camera& second = MakeCamera();
    second.SetDepth(1.0f);
    // The depths in order of creation are 1, 0, 1. The lowest depth comes first, so zero moves
    // ahead of first, and the two cameras at depth 1 stay in the order they were made.
    EXPECT_EQ((std::vector<int>{zero.GetInstanceID(), first.GetInstanceID(), second.GetInstanceID()}), OnscreenIDs());
}

TEST_F(CameraTest, ListChangesDuringRenderingWaitForThePassEnd)
{
    Camera& a = MakeCamera();
    Camera& b = MakeCamera();
    b.SetDepth(1.0f);
    Camera& c = MakeCamera();
    c.SetEnabled(false);
    AddRecorder(a.GetGameObject());
    // From a's pre-cull: disable b (still renders this pass), enable c (next pass),
    // and add then remove a (stays registered: removal cancels the queued add).
    int precull = 0;
    // Only "OnPreCull" messages reach the counter, because the || stops at any other message. The
    // changes below are therefore made once, on the first pre-cull.
    CallbackRecorder::Hook() = [&](CallbackRecorder&, const char* message) {
        if (std::string(message) != "OnPreCull" || precull++ > 0)
            return;
        EXPECT_TRUE(GetRenderManager().IsInsideRendering());
        b.SetEnabled(false);
        c.SetEnabled(true);
        GetRenderManager().RemoveCamera(&a);
        GetRenderManager().AddCamera(&a);
        // The list still holds a and b in the middle of the pass: disabling b has not taken it out
        // and enabling c has not put it in.
        EXPECT_EQ(2u, GetRenderManager().GetOnscreenCameras().size());
    };
    GetPlayerGraphicsServices().RenderCameras();
    std::vector<int> ids = OnscreenIDs();
    // Both sides are sorted so that the check is about which cameras are registered, not where the
    // re-added a lands relative to c.
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected{a.GetInstanceID(), c.GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ids);
}

TEST_F(CameraTest, TargetTextureMovesTheCameraOffscreenAndBack)
{
    Camera& camera = MakeCamera();
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(32);
    texture->SetHeight(16);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    camera.SetTargetTexture(texture);
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    ASSERT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    // With a target set, the aspect follows the texture and not the screen: 32 / 16 = 2.
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(1u, GetRenderManager().GetOnscreenCameras().size());
    // The texture is destroyed only after the camera has let go of it and is back on the on-screen
    // list.
    DestroySingleObject(texture);
}

TEST_F(CameraTest, RemovalsDeferredWhileAnOffscreenCameraCullsApplyAfterIt)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(texture);
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    AddRecorder(box.GetGameObject());
    // The box has to be in the scene before the camera culls, or it would never receive the
    // message that drives the hook.
    UpdatePass();
    // Switching the renderer off from its own "OnWillRenderObject": the scene
    // defers the removal while it is read.
    CallbackRecorder::Hook() = [&](CallbackRecorder&, const char* message) {
        if (std::string(message) == "OnWillRenderObject")
        {
            box.SetEnabled(false);
            UpdatePass();
        }
    };
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    EXPECT_EQ(std::vector<std::string>{"OnWillRenderObject"}, CallbackRecorder::Log());
    // Both counts are read straight after the render call. No removal is left pending and the
    // box's node is gone, so the deferred work was done before the call returned.
    EXPECT_EQ(0u, Scene().GetPendingRemovalCount());
    EXPECT_EQ(0, Scene().GetNodeCount());
    // The lambda captures this test's locals by reference, so it is dropped before the camera and
    // texture are taken apart.
    CallbackRecorder::Hook() = nullptr;
    camera.SetTargetTexture(nullptr);
    DestroySingleObject(texture);
}

TEST_F(CameraTest, AMissingTargetDisplayDisablesTheCamera)
{
    Camera& camera = MakeCamera();
    camera.SetTargetDisplay(5);
    // The display is changed on a camera that is already enabled. Switching it off and on again
    // makes it go through enabling with the new display, and that attempt must leave it disabled
    // and unlisted.
    camera.SetEnabled(false);
    camera.SetEnabled(true);
    EXPECT_FALSE(camera.GetEnabled());
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
}

TEST_F(CameraTest, BatchModeUpdateClearsEachCamerasOneFrameRenderers)
{
    Camera& camera = MakeCamera();
    // The last argument ties the renderer to this camera, so it is counted in the camera's own
    // list. The mesh is null because nothing here is drawn.
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), MaterialReference(), 0, 0, false, 0, &camera);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(1, camera.GetIntermediateRenderers().GetCount());
    // No camera renders in this test, so the list can only have been emptied by the batch mode
    // update itself.
    GetPlayerGraphicsServices().BatchModeUpdate();
    EXPECT_EQ(0, camera.GetIntermediateRenderers().GetCount());
}
}  // namespace
