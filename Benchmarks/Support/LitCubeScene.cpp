#include "Benchmarks/Support/LitCubeScene.h"

#include <fstream>
#include <sstream>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
int32_t s_CoreRenderer = kGfxRendererOpenGLCore;
struct CoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_CoreRenderer;
        *count = 1;
        return true;
    }
};
CoreOnlyList s_CoreOnlyList;
}  // namespace

bool StartOffscreenCoreDevice()
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    VezodDisplayManager_Initialize();
    InitScreenManager();
    GetScreenManager().SwitchToBatchmode();
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    SetGraphicsAPIList(&s_CoreOnlyList);
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    if (!InitializeGfxDevice())
        return false;
    RenderBufferManager::InitRenderBufferManager();
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    Shader::LoadDefaultShaders();
    return true;
}

bool MakeLitCubes(const std::string& shaderFolder, LitCubes& cubes)
{
    std::ifstream in(shaderFolder + "/Lit.shader");
    std::stringstream text;
    text << in.rdbuf();
    cubes.shaderText = text.str();
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(cubes.shaderText, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (!shader->IsSupported())
        return false;
    Texture2D* white = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    white->Reset();
    white->InitTexture(2, 2, kTexFormatRGBA32, 0);
    const ColorRGBA32 texels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                   ColorRGBA32(255, 255, 255, 255)};
    white->SetPixels32(0, texels, 4);
    white->Apply(false, false);
    Rizuzev::FastPropertyName color, mainTex;
    color.Init("_Color");
    mainTex.Init("_MainTex");
    for (int i = 0; i < 2; ++i)
    {
        cubes.materials[i] = Vezod::Material::CreateMaterial(*shader, 0);
        cubes.materials[i]->SetColor(color, cubes.tints[i]);
        cubes.materials[i]->SetTexture(mainTex, white);
    }
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = 0.5f;
    cubes.mesh = MakeShapeMesh(spec, error);
    return cubes.mesh != nullptr;
}

void AddLitCube(const LitCubes& cubes, const Vector3f& position, int which)
{
    Vezod::GameObject* cube = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<Transform*>(cube->QueryComponentTransform())->SetPosition(position);
    static_cast<MeshFilter*>(cube->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(cubes.mesh->GetInstanceID()));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(cube->QueryComponentImplementation(kMeshRendererClassID));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(cubes.materials[which]->GetInstanceID()), 0);
}
