/*
 * Registers the engine's classes and message handlers once per process, then gives each test a
 * recording device, one terrain data asset and helpers that build further objects. Most helpers
 * produce an object, fill it and pass it through Track, which notes its instance ID; TearDown
 * looks the IDs up again and destroys whatever is still alive. Terrain changes reach a test
 * through a recorder component: Listen adds it to a game object and makes that object a user of
 * the asset, and the handler below stores the flags it is sent.
 */
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

VEZOD_IMPLEMENT_OBJECT_CLASS(TerrainChangeRecorder, kObjectClassFlagsNone)

namespace
{
void RecordTerrainChange(void* receiver, int, MessageData& data)
{
    // The pointer arrives as void*, so it is cast back to Object first and only then down to the
    // recorder. Going straight to the derived type would skip any pointer adjustment between the
    // two.
    TerrainChangeRecorder& recorder = *static_cast<TerrainChangeRecorder*>(static_cast<Object*>(receiver));
    // Recorded before the action runs, so an action that looks at heard finds the current message
    // as its last entry.
    recorder.heard.push_back(data.GetInt());
    // Calling an empty std::function throws, and a test that only wants the record sets no action.
    if (recorder.onChange)
        recorder.onChange(data.GetInt());
}
}  // namespace

void TerrainDataTest::SetUpTestSuite()
{
    // The test framework calls this once for every suite built on the fixture, but the class
    // registration is global. The static flag lets only the first call through.
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // The recorder's callback has to be in place before the classes are initialised, so that it
    // becomes a known class along with the engine's own.
    RegisterInitializeClassCallback(kTerrainChangeRecorderClassID, &TerrainChangeRecorder::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    LogCapture quiet;
    // Handlers go in between the numbering of the messages and the building of
    // the tables; the classes' own initialisation registers theirs there too.
    Vezod::GameObject::InitializeMessageIdentifiers();
    // The handler is registered with an int parameter, which matches the GetInt calls in
    // RecordTerrainChange.
    Vezod::GameObject::RegisterMessageHandler(kTerrainChangeRecorderClassID, kTerrainChanged, RecordTerrainChange, kMessageParameterInt);
    shaderasset::Files::RegisterClassesOnce();
    Vezod::GameObject::InitializeMessageHandlers();
}

void TerrainDataTest::SetUp()
{
    shaderasset::RecordingDeviceTest::SetUp();
    // The first object tracked. As TearDown works from the newest to the oldest, it outlives the
    // other assets a test makes.
    m_Data = &MakeData();
}

// Works from IDs and not pointers, so an object that a test destroyed itself, or that went with
// another, is looked up as null and skipped.
void TerrainDataTest::TearDown()
{
    // Game objects first (their components), then the assets, newest first.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            if (object->IsDerivedFrom(kGameObjectClassID))
                DestroyObjectHighLevel(object);
    // The second pass goes over the same list. Game objects destroyed in the first pass no longer
    // resolve, which leaves the assets.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    m_Made.clear();
    m_Data = nullptr;
    // The base comes down last, because the objects destroyed above may still hold resources of
    // its device.
    shaderasset::RecordingDeviceTest::TearDown();
}

TerrainData& TerrainDataTest::MakeData()
{
    return *Track(TerrainBuild::MakeTerrainData("Test"));
}

Texture2D& TerrainDataTest::MakeTexture(int width, int height, const std::function<ColorRGBA32(int x, int y)>& color, TextureFormat format)
{
    Texture2D* texture = Track(static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->InitTexture(width, height, format, Texture2D::kMipmapMask);
    std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height));
    // Row by row from y = 0: in a texture 16 wide, texel (3, 2) is entry 2 * 16 + 3 = 35.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = color(x, y);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    // Only mip 0 was written above. The first argument has Apply build the smaller mips from it.
    texture->Apply(true, false);
    return *texture;
}

Mesh& TerrainDataTest::MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& triangles, bool uvs)
{
    Mesh* mesh = Track(static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
    if (uvs)
    {
        std::vector<Vector2f> coordinates(vertices.size());
        // The texture coordinates are the vertex seen from above: (3, 5, 7) gets (3, 7). They are
        // not scaled to the range 0 to 1.
        for (size_t i = 0; i < vertices.size(); ++i)
            coordinates[i] = Vector2f(vertices[i].x, vertices[i].z);
        mesh->SetUv(0, coordinates.data(), uint32_t(coordinates.size()));
    }
    // An empty list leaves the mesh with vertices and no triangles, for tests that need just that.
    if (!triangles.empty())
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

Mesh& TerrainDataTest::MakeBoxMesh(const Vector3f& center, const Vector3f& extent)
{
    std::vector<Vector3f> corners;
    // The bits of i pick the sides: bit 0 for x, bit 1 for y, bit 2 for z. For example i = 5 is
    // binary 101 and gives +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(center.x + ((i & 1) ? extent.x : -extent.x), center.y + ((i & 2) ? extent.y : -extent.y),
                                   center.z + ((i & 4) ? extent.z : -extent.z)));
    // The two triangles use corners 0 to 3, all on the -z side. The other four corners are present
    // as vertices only, so this is a box in extent and not a closed surface.
    return MakeMesh(corners, {0, 1, 2, 2, 1, 3});
}

Shader& TerrainDataTest::MakeShader(const std::string& text)
{
    return *m_Files.MakeShader(text);
}

Vezod::Material& TerrainDataTest::MakeMaterial(Shader* shader)
{
    Vezod::Material* material = Track(static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    material->Reset();
    // A null shader is allowed and leaves the material as Reset made it. A given one is set before
    // the awake, so the awake already finds it.
    if (shader != nullptr)
        material->SetShader(shader);
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return *material;
}

Vezod::GameObject& TerrainDataTest::MakeGameObject(const char* name)
{
    // The component names are a variable argument list, and the closing nullptr marks its end.
    return *Track(CreateGameObject(name, "Transform", nullptr));
}

Vezod::GameObject& TerrainDataTest::MakeMeshObject(const char* name, Mesh* mesh, const std::vector<Vezod::Material*>& materials)
{
    Vezod::GameObject& object = *Track(CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr));
    static_cast<MeshFilter*>(object.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(object.QueryComponentImplementation(kMeshRendererClassID));
    // The slots must exist before they are filled. A null entry in materials becomes a reference
    // with ID 0, so its slot stays empty and the later ones keep their index.
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(MaterialReference(materials[i] != nullptr ? materials[i]->GetInstanceID() : 0), int(i));
    return object;
}

TerrainChangeRecorder& TerrainDataTest::Listen(Vezod::GameObject& user)
{
    std::string error;
    Vezod::Component* component = AddComponent(user, kTerrainChangeRecorderClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    // The game object is registered as the user, not the component. The message goes to the object
    // and reaches the recorder through the handler registered for its class.
    Data().AddUser(&user);
    return *static_cast<TerrainChangeRecorder*>(component);
}

void TerrainDataTest::SetHeights(int resolution, const Vector3f& size, const std::function<double(double x, double z)>& height)
{
    TerrainBuild::SetFormulaHeights(Data(), resolution, size, height);
}

std::vector<ColorRGBA32> Texels(Texture2D& texture, int mip)
{
    // Each mip halves the size, but never below 1: a 16 x 4 texture at mip 3 is 2 x 1, since 4 >>
    // 3 is 0 and is raised to 1.
    const int w = std::max(texture.GetDataWidth() >> mip, 1), h = std::max(texture.GetDataHeight() >> mip, 1);
    std::vector<ColorRGBA32> texels(size_t(w) * size_t(h));
    EXPECT_TRUE(texture.GetPixels32(mip, texels.data(), int(texels.size())));
    return texels;
}
