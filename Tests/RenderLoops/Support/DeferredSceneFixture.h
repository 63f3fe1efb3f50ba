// Scenes for the deferred paths on the GL devices off screen: the built-in
// deferred light, reflection, error and blit shaders from their source files, the
// built-in light meshes made by the data-folder builder under the built-in
// file's identifiers, the demo's lit shader, boxes, lights and cameras, and
// read-backs of colour (8 bits and float) and stencil that bind the target the
// engine set up on either device. A hook around the camera's render loop lets
// a test change the culled lights before the loop runs and read the camera's
// target after it, before the frame's temporaries go back to the pool.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

class GraphicsSettings;
class QualitySettings;
class RenderSettings;
class Texture2D;

// One read-back pixel, comparable.
struct DeferredRgb
{
    int r, g, b;
    bool operator==(const DeferredRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::vector<DeferredRgb> ToDeferredRgb(const std::vector<uint8_t>& rgba);
int MaxChannelDifference(const DeferredRgb& a, const DeferredRgb& b);

class DeferredSceneGLTest : public GLRenderFixture
{
public:
    typedef std::function<void(Camera&, CullResults&)> LoopHook;

    // Read-backs of the texture, rows bottom first.
    static std::vector<uint8_t> ReadRGBA8(RenderTexture& texture);
    // The rotation of a transform whose +Z is the direction.
    static Quaternionf LookRotation(const Vector3f& forward);

protected:
    void SetUp() override;
    void TearDown() override;

    Vezod::Material& MakeLitMaterial(const ColorRGBAf& tint);
    // A material of the shader; a custom render queue when queue is 0 or more.
    Vezod::Material& MakeMaterial(Shader& shader, int queue = -1);
    // The fixture's unit cube, scaled.
    MeshRenderer& MakeBox(const Vector3f& position, const Vector3f& scale, Vezod::Material& material, int layer = 0);
    // A camera at the position looking at the point, clearing to black, drawing into the target.
    Camera& MakeViewCamera(const Vector3f& position, const Vector3f& lookAt, int renderingPath, RenderTexture& target);
    // One quality level with shadows off at the given shadow distance.
    QualitySettings& UseQuality(float shadowDistance);
    RenderSettings& UseRenderSettings();

    // Every camera's frame, as the player renders its off-screen cameras.
    void RenderFrame();


    // Run by the camera's render loop, once culled (before) and once the loop
    // is done with the camera's target still holding the frame (after).
    void HookRenderLoop(LoopHook before, LoopHook after);
    // Destroys the scene's game objects and forgets the hooks, for the next
    // case of a table; shaders, materials and targets stay.
    void ClearScene();


    GraphicsSettings* m_Settings = nullptr;
    Shader* m_Lit = nullptr;
    int m_RenderSettingsID = 0;
    int m_QualityID = 0;
};
