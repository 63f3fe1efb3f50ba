// What the texture classes install for other subsystems at start-up: the
// lightmap code's texture answers, the reload of every texture the device
// layer runs around a device reset or recreation, and the image operations and
// device limits of the core's atlas packer.
#include "Runtime/Core/Math/TextureAtlasServices.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"

namespace
{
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

LightmapTextures s_LightmapTextures;

void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    Texture::ReloadAll(unload, upload, forceUnloadAll);
}

void InstallTextureServices(void*)
{
    SetLightmapTextures(&s_LightmapTextures);
    GetGfxDeviceRecreationHooks().reloadAllTextures = &ReloadAllTextures;
    GetGfxDeviceRecreationHooks().reinitBuiltinTextures = &builtintex::ReinitBuiltinTextures;
    GetGfxDeviceServices().reloadAllTextures = &ReloadAllTextures;
    SetAtlasImageServices(&GetTextureAtlasImageServices());
    SetAtlasDeviceCaps(&GetTextureAtlasDeviceCaps());
}

void RemoveTextureServices(void*)
{
    if (GetLightmapTextures() == &s_LightmapTextures)
        SetLightmapTextures(nullptr);
    GetGfxDeviceRecreationHooks().reloadAllTextures = nullptr;
    GetGfxDeviceRecreationHooks().reinitBuiltinTextures = nullptr;
    GetGfxDeviceServices().reloadAllTextures = nullptr;
    if (GetAtlasImageServices() == &GetTextureAtlasImageServices())
        SetAtlasImageServices(nullptr);
    if (GetAtlasDeviceCaps() == &GetTextureAtlasDeviceCaps())
        SetAtlasDeviceCaps(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_TextureServices(InstallTextureServices, RemoveTextureServices);
}  // namespace
