// Classes and services for the lighting tests. The lightmap tests register a
// stand-in renderer (a component class derived from Renderer, 25) and install
// services of their own over it; textures are identified by a table the test
// fills. The light tests use real lights on real game objects, real textures
// over the recording device, and record what lights tell the halo and flare
// managers, which this player does not have yet.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/NamedObject.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

class Texture2D;
class Cubemap;
namespace Vezod
{
class GameObject;
}

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

constexpr ClassIDType kLightingTestRendererClassID = static_cast<ClassIDType>(299);

class LightingTestRenderer : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(LightingTestRenderer, Vezod::Component)

public:
    LightingTestRenderer(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    LightmapIndices indices;
    LightmapBatchInfo batch;
    int lightProbeCell = -1;
};

// The renderer services over stand-in renderers; the scene's renderers are the
// ones the test lists.
class LightingTestRenderers : public ILightmapRenderers
{
public:
    LightmapIndices GetLightmapIndices(const Object& renderer) override;
    void SetLightmapIndices(Object& renderer, const LightmapIndices& indices) override;
    LightmapBatchInfo GetBatchInfo(const Object& renderer) override;
    int GetLightProbeCellIndex(const Object& renderer) override;
    void CollectSceneRenderers(dynamic_array<Object*>& renderers) override;

    std::vector<Object*> sceneRenderers;
};

// Texture services for objects the test names as textures.
class LightingTestTextures : public ILightmapTextures
{
public:
    struct Info
    {
        TextureID id;
        TextureUsageMode usage;
        TextureColorSpace colorSpace;
        int references;
    };
    bool GetTextureInfo(const Object& texture, TextureID& id, TextureUsageMode& usageMode, TextureColorSpace& colorSpace) override;
    void Retain(Object& texture) override;
    void Release(Object& texture) override;

    std::map<int, Info> textures;
};

constexpr ClassIDType kLightingTestFlareClassID = kFlareClassID;

// A lens flare asset (class 121) for lights to refer to; the flare classes are
// not part of this player yet.
class LightingTestFlare : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(LightingTestFlare, NamedObject)

public:
    LightingTestFlare(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Registers the engine's classes and every stand-in callback registered so
// far (callers register theirs first); the first call also initialises the
// light classes (the render settings make the light registry) and the message
// handlers.
void EnsureLightingTestClasses();

// A new object of the class (kMemBaseObject) whose ID goes into the list the
// caller destroys at its end; a class that cannot be produced fails the test.
Object* ProduceTestObject(ClassIDType classID, std::vector<int>& made);

// The colour space the tests pick (through the colour-space query the player
// settings answer in the player): installed as gamma, switched, removed.
void InstallTestColorSpace();
void SetTestColorSpaceLinear(bool linear);
void RemoveTestColorSpace();

// What the light and render-settings tests draw on: a recording device set as
// the graphics device, the shared pass context (made when the runtime has
// none) and the test colour space. Begin and End bracket one test; End also
// clears the keywords and the global fog mode.
class LightingGraphicsState
{
public:
    void Begin();
    void End();
    RecordingGfxDevice& Device() { return *m_Device; }
    // A built-in vector of the device by name.
    Vector4f Builtin(const char* name) const;

private:
    std::unique_ptr<RecordingGfxDevice> m_Device;
    bool m_CreatedPassContext = false;
};

// Registers the engine's classes and the stand-in once; each test gets an empty
// manager slot 23, no installed services and gamma colour space, and leaves
// them so.
class LightingFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    LightmapSettings* MakeSettings();
    // Made active in slot 23.
    LightmapSettings* MakeActiveSettings();
    LightingTestRenderer* MakeRenderer(uint16_t staticIndex, uint16_t dynamicIndex);
    Object* MakeObject(ClassIDType classID);
    static dynamic_array<LightmapData> Lightmaps(int count, int firstID = 1000);
    void SetLinear(bool linear);

    LightingTestRenderers m_Renderers;
    LightingTestTextures m_Textures;
    std::vector<int> m_Made;
};

// What lights told the halo and flare managers, as text lines in order:
// "halo+ H", "halo H x,y,z r,g,b,a size layers", "halo- H", "flare+ F",
// "flare F x,y,z directional brightness r,g,b fade layers ignored", "flare- F".
// Halo handles count from 1, flare handles from 0.
struct LightServiceRecorder
{
    LightServiceRecorder();
    ~LightServiceRecorder();

    std::vector<std::string> calls;
    int nextHalo = 1;
    int nextFlare = 0;
};

// A recording device, the shared pass context, gamma colour space, a reset
// render settings manager in slot 22 and the light service recorder; every
// game object and object made through the fixture is destroyed afterwards.
class LightTestFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An active game object at the position with a transform and a light of the type.
    Light& MakeLight(LightType type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), const char* name = "Light");
    Object* MakeObject(ClassIDType classID);
    Texture2D* MakeTexture2D(int width, int height);
    Cubemap* MakeCubemap(int size);
    void SetLinear(bool linear) { SetTestColorSpaceLinear(linear); }
    Vector4f Builtin(const char* name) const { return m_Graphics.Builtin(name); }
    // The device ID bound to the shared pass context's texture property, or 0.
    uint32_t GlobalTextureID(const char* name) const;

    LightingGraphicsState m_Graphics;
    RecordingGfxDevice* m_Device = nullptr;
    RenderSettings* m_Settings = nullptr;
    LightServiceRecorder m_Services;
    std::vector<int> m_GameObjects;
    std::vector<int> m_Made;
};
