// What other subsystems reach of the renderers: the device recreation of
// skinned renderers, the scene loader's update pass, and what the built-in
// primitives get (their built-in mesh and the default diffuse material). Installed by the runtime's
// initialisers and taken away by its cleanup.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Shading/MaterialServices.h"

namespace
{
class RendererLoading : public IRendererLoadingServices
{
public:
    void UpdateAllRenderers() override { Renderer::UpdateAllRenderersInternal(true); }
    void UpdateAllRenderersInternal(bool) override { Renderer::UpdateAllRenderersInternal(true); }
};

class RendererPrimitiveResources : public IPrimitiveResources
{
public:
    Object* GetBuiltinMesh(const char* fileName) override
    {
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        return resources != nullptr ? resources->GetResource(kMeshClassID, fileName) : nullptr;
    }

    void SetSharedMesh(Vezod::Component& meshFilter, Object* mesh) override
    {
        if (meshFilter.IsDerivedFrom(kMeshFilterClassID))
            static_cast<MeshFilter&>(meshFilter).SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
    }

    bool HasPhysics() override { return GetIPhysics() != nullptr; }

    // No capsule collider class exists yet, so no primitive holds one to be
    // given its height.
    void SetCapsuleColliderHeight(Vezod::Component&, float) override {}

    Object* GetDefaultDiffuseMaterial() override { return GetDefaultDiffuseMaterialService(); }

    void SetMaterial(Vezod::Component& renderer, Object* material, int slot) override
    {
        if (!renderer.IsDerivedFrom(kRendererClassID))
            return;
        Renderer& target = static_cast<Renderer&>(renderer);
        if (slot >= 0 && slot < target.GetMaterialCount())
            target.SetMaterial(MaterialReference(material != nullptr ? material->GetInstanceID() : 0), slot);
    }
};

RendererLoading s_LoadingServices;
RendererPrimitiveResources s_PrimitiveResources;

void InstallRendererServices(void*)
{
    if (GetRendererLoadingServices() == nullptr)
        SetRendererLoadingServices(&s_LoadingServices);
    if (GetPrimitiveResources() == nullptr)
        SetPrimitiveResources(&s_PrimitiveResources);
}

void RemoveRendererServices(void*)
{
    if (GetRendererLoadingServices() == &s_LoadingServices)
        SetRendererLoadingServices(nullptr);
    if (GetPrimitiveResources() == &s_PrimitiveResources)
        SetPrimitiveResources(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_RendererServicesRegistration(InstallRendererServices, RemoveRendererServices);
}
