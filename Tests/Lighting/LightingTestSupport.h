// Classes and services for the lighting tests. The renderer and texture classes
// are not part of this player yet, so the tests register a stand-in renderer
// (a component class derived from Renderer, 25) and install services of their
// own over it; textures are identified by a table the test fills.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Component.h"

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
