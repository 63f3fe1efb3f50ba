// The lightmap code's view of renderers and textures over their classes:
// renderer lightmap indices, static-batch info, probe cells and the scene's
// renderers; texture device IDs, usage modes, colour spaces and reference
// counts. Installed by the runtime's initialisers and taken away by its
// clean-up; the lighting tests install stand-ins of their own in their place.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Textures/Base/Texture.h"

namespace
{
// Adapts engine renderers and textures to the two interfaces through which the lightmap code
// reaches them, so that code can deal in plain Object references. Both adapters test the object's
// class before downcasting; an object of another class yields default values, -1 or false, and
// writes to it are ignored. Two static instances go into the global service slots in the install
// callback, and the remove callback empties a slot that still holds them.
class RendererLightmapServices : public ILightmapRenderers
{
public:
    LightmapIndices GetLightmapIndices(const Object& object) override
    {
        LightmapIndices indices;
        if (const Renderer* renderer = AsRenderer(object))
        {
            indices.staticIndex = renderer->GetLightmapIndexRaw(kStaticLightmap);
            indices.dynamicIndex = renderer->GetLightmapIndexRaw(kDynamicLightmap);
        }
        return indices;
    }

    void SetLightmapIndices(Object& object, const LightmapIndices& indices) override
    {
        if (Renderer* renderer = const_cast<Renderer*>(AsRenderer(object)))
        {
            renderer->SetLightmapIndexRaw(kStaticLightmap, indices.staticIndex);
            renderer->SetLightmapIndexRaw(kDynamicLightmap, indices.dynamicIndex);
        }
    }

    LightmapBatchInfo GetBatchInfo(const Object& object) override
    {
        LightmapBatchInfo info;
        if (const Renderer* renderer = AsRenderer(object))
        {
            info.staticBatchIndex = static_cast<int>(renderer->GetStaticBatchIndex());
            info.lightmapST = renderer->GetLightmapST(kStaticLightmap);
        }
        return info;
    }

    int GetLightProbeCellIndex(const Object& object) override
    {
        const Renderer* renderer = AsRenderer(object);
        return renderer != nullptr ? renderer->GetLightProbeIndex() : -1;
    }

    void CollectSceneRenderers(dynamic_array<Object*>& renderers) override
    {
        Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
        if (scene == nullptr)
            return;
        // Matches are appended to the caller's array, which is not cleared first. Intermediate
        // renderers sit in the same node list but have to be skipped, because the downcast below
        // treats whatever passes the test as a Renderer.
        for (int handle = 0; handle < scene->GetNodeCount(); ++handle)
        {
            BaseRenderer* renderer = scene->GetNode(handle).renderer;
            if (renderer != nullptr && renderer->GetRendererType() != kRendererIntermediate)
                renderers.push_back(static_cast<Renderer*>(renderer));
        }
    }

private:
    // The class ID test is what makes the static_cast valid. Null for other classes gives the
    // methods above a single check for their fallback.
    static const Renderer* AsRenderer(const Object& object)
    {
        return object.IsDerivedFrom(kRendererClassID) ? static_cast<const Renderer*>(&object) : nullptr;
    }
};

class LightmapTextures : public ILightmapTextures
{
public:
    bool GetTextureInfo(const Object& object, TextureID& id, TextureUsageMode& usageMode, TextureColorSpace& colorSpace) override
    {
        if (!object.Is<Texture>())
            return false;
        const Texture& texture = static_cast<const Texture&>(object);
        id = texture.GetTextureID();
        usageMode = texture.GetUsageMode();
        colorSpace = texture.GetStoredColorSpace();
        return true;
    }
    // Forwards to the texture's own count, so the caller has to pair it with Release; for an
    // object that is not a texture both do nothing.
    void Retain(Object& object) override
    {
        if (object.Is<Texture>())
            static_cast<Texture&>(object).Retain();
    }
    void Release(Object& object) override
    {
        if (object.Is<Texture>())
            static_cast<Texture&>(object).Release();
    }
};

// The service slots hold plain pointers to these two objects, hence their static lifetime.
RendererLightmapServices s_Renderers;
LightmapTextures s_Textures;

void InstallLightmapObjectServices(void*)
{
    SetLightmapRenderers(&s_Renderers);
    SetLightmapTextures(&s_Textures);
}

void RemoveLightmapObjectServices(void*)
{
    if (GetLightmapRenderers() == &s_Renderers)
        SetLightmapRenderers(nullptr);
    if (GetLightmapTextures() == &s_Textures)
        SetLightmapTextures(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_LightmapObjectServices(InstallLightmapObjectServices, RemoveLightmapObjectServices);
}  // namespace
