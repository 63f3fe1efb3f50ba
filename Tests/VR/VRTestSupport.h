// What the VR tests share: the camera tests' environment with player settings
// of their own, the substitute headset's controls, and GLM conversions.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "External/OVRPlugin/OVRPluginAPI.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

class PlayerSettings;

namespace vrtest
{
// The controls of one substitute library (the "ovrsub_" entry points).
struct Substitute
{
    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*setPoseScript)(const ovrpPosef*, int) = nullptr;
    void (*setFailures)(int) = nullptr;
    void (*setBufferCount)(int) = nullptr;
    void (*setEyeTextureSize)(int, int) = nullptr;
    int (*isWindowOpen)() = nullptr;
    int (*getCallRecord)(char*, int) = nullptr;

    // Binds the controls of a library already open; false when one is missing.
    bool Bind(void* library);
    std::string CallRecord() const;
};

// Puts the substitute into a bundle's Contents/Plugins as libOVRPlugin.so (once
// per process: the player looks the plug-in up once) and binds the controls of
// the library the player loaded from there; its state is reset.
Substitute& BundledSubstitute();

// Opens a built variant of the substitute by path (its own copy of the state).
void* OpenLibrary(const std::string& path);

inline glm::mat4 ToGLM(const Matrix4x4f& m) { return cameratest::ToGLM(m); }
inline glm::quat ToGLM(const Quaternionf& q) { return glm::quat(q.w, q.x, q.y, q.z); }
inline glm::vec3 ToGLM(const Vector3f& v) { return glm::vec3(v.x, v.y, v.z); }
inline Quaternionf FromGLM(const glm::quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline Vector3f FromGLM(const glm::vec3& v) { return Vector3f(v.x, v.y, v.z); }
}  // namespace vrtest

class VRTest : public CameraTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Player settings in their slot for the test (removed after it).
    PlayerSettings& MakePlayerSettings(bool virtualRealitySupported, bool stereoscopic3D = false);
    void SetCommandLine(const std::vector<const char*>& arguments);
    void DestroyPlayerSettings();

    PlayerSettings* m_Settings = nullptr;
};
