// What the mesh tests share: the class registry with a listening user class
// whose instances record the mesh messages they receive, a fixture that makes
// meshes (destroyed after the test) and installs a recording device, and small
// builders of typical meshes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/UserList.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

// The bit pattern of a float, for comparisons that tell -0 from 0 and keep NaNs.
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr ClassIDType kTestMeshUserClassID = static_cast<ClassIDType>(302);

// Links itself to a mesh and records "OnDidModifyMesh", "OnDidModifyMeshBounds"
// and "OnDidModifyMeshDelete" with the mesh the message carried.
class TestMeshUser : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(TestMeshUser, EditorExtension)

public:
    TestMeshUser(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), node(this) {}

    struct Event
    {
        std::string message;
        const Mesh* mesh;
    };
    UserListNode node;
    std::vector<Event> events;
    // The message names received since the last call.
    std::vector<std::string> TakeMessages();
};

// Registers the engine's classes, the user class and its handlers once.
void EnsureMeshTestEnvironment();

class MeshTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureMeshTestEnvironment(); }
    void SetUp() override;
    void TearDown() override;

    // A new mesh with an instance ID; destroyed after the test.
    Mesh& MakeMesh(const char* name = "TestMesh");
    // A user linked to the mesh.
    TestMeshUser& Watch(Mesh& mesh);
    // Destroys a mesh made here before the end of the test.
    void Destroy(Mesh& mesh);
    // A recording device as the main-thread device (until the test ends).
    RecordingGfxDevice& MakeDevice(const RecordingGfxDevice::Options& options = RecordingGfxDevice::Options());
    RecordingGfxDevice& Device() { return *m_Device; }

private:
    void ReleaseDevice();

    std::vector<int> m_Made;
    std::unique_ptr<RecordingGfxDevice> m_Device;
    GraphicsCaps m_SavedCaps;
};

// Builders. A quad of two triangles in the z = 0 plane (positions, normals,
// colours and one UV set) with four vertices; a grid of (n + 1) x (n + 1)
// vertices; positions only when asked.
void FillQuad(Mesh& mesh, bool withAttributes = true);
void FillGrid(Mesh& mesh, int cells, bool withAttributes = false);

// The bytes of a channel of vertex v (its element).
std::vector<uint8_t> ChannelBytes(const Mesh& mesh, ShaderChannel channel, uint32_t vertex);
