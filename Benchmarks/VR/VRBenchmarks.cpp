// The per-frame pose update of 4 on-screen cameras (tracked head pose placed
// on each camera's reference and written to its Transform) beside the same
// pose arithmetic done with GLM alone.
#include <benchmark/benchmark.h>

#include <vector>

#include <SDL2/SDL.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRInput.h"

Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
constexpr int kCameraCount = 4;

// A head that turns a little each frame, with eyes 64 mm apart.
class TurningHead final : public VRInput
{
public:
    void Update(unsigned int frameIndex) override
    {
        const float angle = 0.001f * static_cast<float>(frameIndex % 1000);
        const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), angle);
        SetNodePose(kVRNodeLeftEye, RotateVectorByQuat(turn, Vector3f(-0.032f, 0.1f, 0)), turn);
        SetNodePose(kVRNodeRightEye, RotateVectorByQuat(turn, Vector3f(0.032f, 0.1f, 0)), turn);
        SetNodePose(kVRNodeHead, Vector3f(0, 0.1f, 0), turn);
    }
};

// Present and enabled; renders nothing.
class BenchDevice final : public VRDevice
{
public:
    BenchDevice() : VRDevice(new TurningHead()) {}
    void SetStereoRenderTarget(StereoscopicEye) override {}
    CameraRenderingParams GetRenderingParameters(StereoscopicEye) const override { return CameraRenderingParams(); }
    void GetCullingParameters(Matrix4x4f&, Matrix4x4f&, float&) const override {}
    VRDeviceType GetDeviceType() const override { return kVRDeviceOculus; }
    bool GetDevicePresent() const override { return true; }
};

struct Scene
{
    std::vector<Transform*> cameras;
    Scene()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        for (int i = 0; i < kCameraCount; ++i)
        {
            Vezod::GameObject* object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
            Transform* transform = QueryTransform(*object);
            transform->SetLocalPosition(Vector3f(static_cast<float>(i), 1.6f, -5.0f));
            cameras.push_back(transform);
        }
    }
};

Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

void BM_VRPoseUpdateOf4Cameras(benchmark::State& state)
{
    GetScene();
    BenchDevice device;
    unsigned int frame = 0;
    for (auto _ : state)
        device.UpdateInputAndCameraTransforms(++frame);
    benchmark::DoNotOptimize(GetScene().cameras[0]->GetLocalPosition());
}
BENCHMARK(BM_VRPoseUpdateOf4Cameras);

// The anchor: the same head pose on the same 4 references, in GLM, into plain memory.
void BM_GLMPoseArithmeticOf4Cameras(benchmark::State& state)
{
    struct Pose
    {
        glm::vec3 position;
        glm::quat rotation;
    };
    Pose references[kCameraCount], results[kCameraCount];
    for (int i = 0; i < kCameraCount; ++i)
        references[i] = {glm::vec3(static_cast<float>(i), 1.6f, -5.0f), glm::quat(1, 0, 0, 0)};
    unsigned int frame = 0;
    for (auto _ : state)
    {
        const float angle = 0.001f * static_cast<float>(++frame % 1000);
        const glm::quat turn = glm::angleAxis(angle, glm::vec3(0, 1, 0));
        const glm::vec3 head(0, 0.1f, 0);
        for (int i = 0; i < kCameraCount; ++i)
            results[i] = {references[i].position + references[i].rotation * head, references[i].rotation * turn};
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_GLMPoseArithmeticOf4Cameras);
}  // namespace
