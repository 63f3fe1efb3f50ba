// What the terrain data tests share: the engine's classes with a component
// that records what its game object hears of terrain changes, the recording
// device with shader assets over a scratch folder, and a fixture that makes
// terrain data, textures, meshes, materials and game objects and destroys them
// after each test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"

constexpr ClassIDType kTerrainChangeRecorderClassID = static_cast<ClassIDType>(317);

// Handles "OnTerrainChanged": records the flags and runs the test's action.
class TerrainChangeRecorder : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TerrainChangeRecorder, Vezod::Component)

public:
    TerrainChangeRecorder(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    std::vector<int> heard;
    std::function<void(int flags)> onChange;
};

class TerrainDataTest : public shaderasset::RecordingDeviceTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    // Public so that tables of cases can build their fixtures through it.
    TerrainData& Data() { return *m_Data; }
    // Destroyed after the test unless the test destroyed it first.
    template<class T>
    T* Track(T* object)
    {
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    TerrainData& MakeData();
    // A w × h texture whose texel (x, y) is colour(x, y), with mip maps.
    Texture2D& MakeTexture(int width, int height, const std::function<ColorRGBA32(int x, int y)>& color,
                           TextureFormat format = kTexFormatRGBA32);
    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& triangles, bool uvs = true);
    // A box mesh spanning centre ± extent.
    Mesh& MakeBoxMesh(const Vector3f& center, const Vector3f& extent);
    Shader& MakeShader(const std::string& text);
    Vezod::Material& MakeMaterial(Shader* shader);
    Vezod::GameObject& MakeGameObject(const char* name);
    // A game object with a mesh filter (drawing mesh) and a mesh renderer with
    // the materials.
    Vezod::GameObject& MakeMeshObject(const char* name, Mesh* mesh, const std::vector<Vezod::Material*>& materials);
    TerrainChangeRecorder& Listen(Vezod::GameObject& user);
    // The heightmap set from a formula over the terrain's frame.
    void SetHeights(int resolution, const Vector3f& size, const std::function<double(double x, double z)>& height);

    TerrainData* m_Data = nullptr;
    std::vector<int> m_Made;
};

// Texel (x, y) of a texture's mip 0 as 8-bit colours.
std::vector<ColorRGBA32> Texels(Texture2D& texture, int mip = 0);
