// The sky: the Skybox component (class 45), which gives one camera its own sky
// material; the routines that draw a sky material around a camera or into the
// faces of a cube; and the generator of the two sky meshes (a cube of six
// faces and a sphere for cube-map skies), built on first use and kept until
// the device resources are released. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class GfxDevice;
class MeshVertexFormat;
class VertexBuffer;
namespace Vezod
{
    class Material;
}

class Skybox : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Skybox(MemLabelId label, ObjectCreationMode mode);
    ~Skybox() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void ThreadedCleanup() {}

    void SetMaterial(Vezod::Material* material);
    Vezod::Material* GetMaterial() const;

    // Draws the sky around the camera with the far plane pushed to infinity;
    // nothing without a material.
    static void RenderSkybox(Vezod::Material* material, const Camera& camera);
    // One face (0-5) of a six-sided sky with that pass.
    static void RenderSingleFace(Vezod::Material* material, int face);
    // Every always, vertex or forward-base pass over the sky sphere.
    static void RenderAllFaces(Vezod::Material* material);
    // The sun of the sky shaders: its direction and colour (black while
    // m_DisableSun is raised), no vertex lights, zero SH constants.
    static void SetupSun(const Camera* camera, GfxDevice& device);

    // Raised while a reflection probe captures a cube: the sky sees no sun.
    static int m_DisableSun;

private:
    PPtr<Object> m_CustomSkybox;  // a Material
};

// The material of the camera's object's enabled Skybox component, or null.
Vezod::Material* GetSkyboxComponentMaterial(const Camera& camera);

namespace SkyboxGenerator
{
#pragma pack(push, 1)
    struct SixFaceSkyboxVertex
    {
        float position[3];
        uint32_t color;
        float uv[2];
    };
    struct CubemapSkyboxVertex
    {
        float position[3];
        uint32_t color;
        float uvw[3];
    };
#pragma pack(pop)
    static_assert(sizeof(SixFaceSkyboxVertex) == 24, "six-face sky vertices are 24 bytes");
    static_assert(sizeof(CubemapSkyboxVertex) == 28, "sky-sphere vertices are 28 bytes");

    // The vertex data, built without a device (the buffers upload them).
    const SixFaceSkyboxVertex* GetSixFaceSkyboxVertices();  // 36 vertices
    // Subdivided octahedron: 3 uniform passes, then horizon passes 0 to
    // horizonPasses-1 (the sky uses 2).
    void BuildCubemapSkyboxVertices(int horizonPasses, dynamic_array<CubemapSkyboxVertex>& out);

    VertexBuffer* GetSixFaceSkyboxVB();
    VertexBuffer* GetCubemapSkyboxVB();
    MeshVertexFormat* GetSixFaceSkyboxVertexFormat();
    MeshVertexFormat* GetCubemapSkyboxVertexFormat();
    int GetCubemapSkyboxVertexCount();
    // Deletes both buffers so that the next use builds them again.
    void ReleaseSkyboxVertexBuffers();
}

void RegisterClass_Skybox();
