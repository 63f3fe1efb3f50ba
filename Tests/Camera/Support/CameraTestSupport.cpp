/*
 * Builds the environment shared by camera tests once per process, then gives each test a clean
 * recorder state and helpers that make cameras, boxes and recorders. Handler registration is
 * handed to the renderer environment as a callback, so extra registrations must be queued before
 * the first suite starts. The display table and the batch-mode screen follow once that environment
 * is up.
 */
#include "Tests/Camera/Support/CameraTestSupport.h"

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

namespace cameratest
{
void EnsureDisplayTable()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // SDL reads this hint when the video subsystem starts, so it must be set before
    // SDL_InitSubSystem; the offscreen driver needs no desktop session.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    VezodDisplayManager_Initialize();
}

std::vector<void (*)()>& ExtraHandlerRegistrations()
{
    // A function-local static is built on first use, so registrations made from other files'
    // static initialisers are not lost.
    static std::vector<void (*)()> s_Registrations;
    return s_Registrations;
}

void AddCameraTestHandlerRegistration(void (*registerHandlers)())
{
    ExtraHandlerRegistrations().push_back(registerHandlers);
}

void EnsureCameraTestEnvironment()
{
    static bool s_Ready = false;
    if (!s_Ready)
    {
        s_Ready = true;
        RegisterCallbackRecorderClass();
        // Handlers count only once the message identifiers exist, which the
        // renderer environment makes after the classes were initialised.
        SetRendererTestHandlerRegistration([] {
            Camera::InitializeClass();
            CallbackRecorder::InitializeClass();
            for (void (*registerHandlers)() : ExtraHandlerRegistrations())
                registerHandlers();
        });
        EnsureRendererTestEnvironment();
        EnsureDisplayTable();
        // A batch-mode player's screen.
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
    }
}
}  // namespace cameratest

void CameraTest::SetUp()
{
    RendererTest::SetUp();
    CallbackRecorder::Log().clear();
    CallbackRecorder::Hook() = nullptr;
}

CallbackRecorder& CameraTest::AddRecorder(Vezod::GameObject& gameObject)
{
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, kCallbackRecorderClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<CallbackRecorder*>(component);
}

void CameraTest::TearDown()
{
    // The hook may capture locals of the finished test, so it is dropped before the base class
    // tears down the scene and could trigger further messages.
    CallbackRecorder::Hook() = nullptr;
    RendererTest::TearDown();
    // Checked after the base teardown: a camera still listed here would leak into the next test's
    // rendering.
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
}

Camera& CameraTest::MakeCamera(const Vector3f& position)
{
    Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
    QueryTransform(gameObject)->SetPosition(position);
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, kCameraClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<Camera*>(component);
}

TestBoxRenderer& CameraTest::MakeBox(const Vector3f& position, int layer, const Vector3f& extent)
{
    TestBoxRenderer& box = MakeBoxRenderer();
    box.localBox = AABB(Vector3f(0, 0, 0), extent);
    box.GetGameObject().SetLayer(layer);
    QueryTransform(box.GetGameObject())->SetPosition(position);
    // Runs after the box, layer and position are set, so the update sees their final values.
    UpdatePass();
    return box;
}
