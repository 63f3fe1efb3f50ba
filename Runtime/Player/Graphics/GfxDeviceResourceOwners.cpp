/*
 * Lets device recreation and device resets drop what the player's subsystems keep on the graphics
 * device and build it again. RecreateResources loads what the release steps dropped, except what
 * its owner rebuilds by itself, as canvases do. Optional modules are reached through accessors
 * that may return null and are then passed over. ReloadTextures and ReloadSkinnedMeshRenderers do
 * both halves in one call for a single kind of resource.
 */
#include "Runtime/Player/Graphics/GfxDeviceResourceOwners.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
    // The canvases hold their batches' buffers on the device; a canvas makes
    // them again when it next rebuilds its batches.
    void UnloadAllCanvases()
    {
        dynamic_array<Object*> canvases(kMemTempAlloc);
        // Searching by class ID keeps this code on plain Object pointers, so it needs no canvas
        // type.
        Object::FindObjectsOfType(kCanvasClassID, canvases);
        for (Object* canvas : canvases)
            canvas->UnloadFromGfxDevice();
    }
}

void PlayerGfxDeviceResourceOwners::ReleaseRenderTextures()
{
    RenderTexture::ReleaseAll();
}

void PlayerGfxDeviceResourceOwners::ReleaseResources()
{
    // Nothing set by scripts survives on compute: rebuilt shaders start with
    // zeroed values and empty bindings, reloaded buffers are zero-filled under
    // new IDs.
    ComputeBuffer::UnloadAllFromGfxDevice();
    ComputeShader::UnloadAllFromGfxDevice();
    UnloadAllSkinnedMeshRenderers();
    Shader::UnloadAllFromGfxDevice();
    if (IAudio* audio = GetIAudio())
        audio->SuspendVideoTextures();
    // The first two flags ask for unloading without loading; RecreateResources passes the opposite
    // pair, and ReloadTextures sets both.
    Texture::ReloadAll(true, false, true);
    Mesh::UnloadAllFromGfxDevice();
    UnloadAllCanvases();
}

void PlayerGfxDeviceResourceOwners::ReleaseLastResources()
{
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    Vezod::Material::ReleaseAllMaterialsPropertySheets();
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->UnloadTerrainsFromGfxDevice();
}

void PlayerGfxDeviceResourceOwners::RecreateResources()
{
    Mesh::ReloadAllToGfxDevice();
    Texture::ReloadAll(false, true, false);
    // Video textures resume only after the textures are loaded again, which mirrors
    // ReleaseResources, where they are suspended before the textures go.
    if (IAudio* audio = GetIAudio())
        audio->ResumeVideoTextures();
    Shader::ReloadAllToGfxDevice();
    ReloadAllSkinnedMeshRenderers();
    ComputeShader::CreateAllRuntimeData();
    ComputeBuffer::ReloadAllToGfxDevice();
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->ReloadTerrainsToGfxDevice();
    builtintex::ReinitBuiltinTextures();
    ReloadRenderSettings();
    Camera::ResetLostTargetTextures();
}

void PlayerGfxDeviceResourceOwners::ReloadTextures()
{
    Texture::ReloadAll(true, true, false);
}

void PlayerGfxDeviceResourceOwners::ReloadSkinnedMeshRenderers()
{
    UnloadAllSkinnedMeshRenderers();
    ReloadAllSkinnedMeshRenderers();
}
