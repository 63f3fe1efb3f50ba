/*
 * Sets up the object system for mesh tests, hands them meshes and a recording device, and cleans
 * up after each test. EnsureMeshTestEnvironment does its work once per process and routes three
 * mesh messages to UserReceive, which appends them to the events of the user object that Watch
 * linked to a mesh. Objects are remembered by instance ID in m_Made, so TearDown can destroy what
 * is left and skip what a test has already destroyed. The graphics caps are global state: SetUp
 * saves them and TearDown puts them back.
 */
#include "Tests/Meshes/Support/MeshTestSupport.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Tests/Support/LogCapture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestMeshUser, kObjectClassFlagsNone)

std::vector<std::string> TestMeshUser::TakeMessages()
{
    std::vector<std::string> names;
    for (const Event& event : events)
        names.push_back(event.message);
    // Clearing also drops the mesh pointers recorded with the names, so a test that needs them
    // reads events first.
    events.clear();
    return names;
}

namespace
{
    void UserReceive(void* receiver, int messageID, MessageData& data)
    {
        // The void pointer goes back to Object first and only then down to TestMeshUser, so that
        // any pointer adjustment between the two types is applied.
        TestMeshUser& user = *static_cast<TestMeshUser*>(static_cast<Object*>(receiver));
        // A message that carries something other than a mesh is still recorded, with a null mesh.
        const Mesh* mesh = data.type == kMeshClassID ? data.GetPointer<Mesh>() : nullptr;
        user.events.push_back({Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID), mesh});
    }
}

void EnsureMeshTestEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterInitializeClassCallback(kTestMeshUserClassID, &TestMeshUser::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    LogCapture quiet;
    Vezod::GameObject::InitializeMessageIdentifiers();
    // The handlers are registered once the identifiers are set up and before
    // InitializeMessageHandlers runs; a new message for the tests belongs in this list.
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
        Vezod::GameObject::RegisterMessageHandler(kTestMeshUserClassID, *message, UserReceive, message->parameterClassId);
    Vezod::GameObject::InitializeMessageHandlers();
}

void MeshTest::SetUp()
{
    m_SavedCaps = gGraphicsCaps;
}

void MeshTest::TearDown()
{
    for (int id : m_Made)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    m_Made.clear();
    // The meshes are gone by now, so the device still exists while they are destroyed.
    ReleaseDevice();
    SetGfxDevice(nullptr);
    // Restored last, so that changes made to the caps while the objects and the device go away are
    // undone as well.
    gGraphicsCaps = m_SavedCaps;
}

Mesh& MeshTest::MakeMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(mesh, nullptr);
    m_Made.push_back(mesh->GetInstanceID());
    mesh->SetName(name);
    return *mesh;
}

TestMeshUser& MeshTest::Watch(Mesh& mesh)
{
    TestMeshUser* user = static_cast<TestMeshUser*>(Object::Produce(kTestMeshUserClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(user, nullptr);
    // Made after the mesh, so destroyed after it: the user hears the deletion.
    m_Made.push_back(user->GetInstanceID());
    mesh.AddObjectUser(user->node);
    return *user;
}

void MeshTest::Destroy(Mesh& mesh)
{
    // The ID stays in m_Made; TearDown looks it up, finds no object and moves on.
    DestroySingleObject(&mesh);
}

RecordingGfxDevice& MeshTest::MakeDevice(const RecordingGfxDevice::Options& options)
{
    // A second call in one test replaces the device, so a reference kept from the first call is no
    // longer valid.
    ReleaseDevice();
    m_Device.reset(new RecordingGfxDevice(options));
    SetGfxDevice(m_Device.get());
    return *m_Device;
}

void FillQuad(Mesh& mesh, bool withAttributes)
{
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    if (withAttributes)
    {
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 40}};
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.SetNormals(normals, 4);
        mesh.SetColors(colors, 4);
        mesh.SetUv(0, uvs, 4);
    }
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
}

void FillGrid(Mesh& mesh, int cells, bool withAttributes)
{
    const int side = cells + 1;
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // A bumpy surface, so that normals differ from vertex to vertex.
            positions.push_back(Vector3f(float(x), float(y), 0.25f * float((x * 7 + y * 13) % 5)));
            uvs.push_back(Vector2f(float(x) / cells, float(y) / cells));
        }
    std::vector<uint32_t> triangles;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            // The corners of one cell: a and b on its lower row, c and d on the row above. With
            // cells = 2, side is 3, and the cell at x = 1, y = 0 gets a = 1, b = 2, c = 4, d = 5,
            // which gives the triangles 1 4 2 and 2 4 5.
            const uint32_t a = uint32_t(y * side + x), b = a + 1, c = a + uint32_t(side), d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    if (withAttributes)
        mesh.SetUv(0, uvs.data(), static_cast<uint32_t>(uvs.size()));
    mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kPrimitiveTriangles);
}

std::vector<uint8_t> ChannelBytes(const Mesh& mesh, ShaderChannel channel, uint32_t vertex)
{
    const VertexData& data = mesh.GetVertexData();
    const uint8_t* element = data.GetChannelDataPtr(channel);
    if (element == nullptr)
        return {};
    // Steps by the stride and not by the element size, since other channels may lie between two
    // elements of this one.
    element += size_t(vertex) * data.GetChannelStride(channel);
    return std::vector<uint8_t>(element, element + data.GetChannel(channel).GetElementSize());
}

void MeshTest::ReleaseDevice()
{
    // As when the player releases its device resources: the formats forget the
    // declarations the device made, so no later test finds them.
    if (m_Device != nullptr)
        GetMeshVertexFormatManager().ReleaseAll();
    m_Device.reset();
}
