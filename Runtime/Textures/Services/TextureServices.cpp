// What the texture classes install for other subsystems at start-up: the
// reload of every texture the device layer runs around a device reset or
// recreation, and the image operations and device limits of the core's atlas
// packer.
#include "Runtime/Core/Math/TextureAtlasServices.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"

namespace
{
void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    Texture::ReloadAll(unload, upload, forceUnloadAll);
}

void InstallTextureServices(void*)
{
    GetGfxDeviceRecreationHooks().reloadAllTextures = &ReloadAllTextures;
    GetGfxDeviceRecreationHooks().reinitBuiltinTextures = &builtintex::ReinitBuiltinTextures;
    SetAtlasImageServices(&GetTextureAtlasImageServices());
    SetAtlasDeviceCaps(&GetTextureAtlasDeviceCaps());
}

void RemoveTextureServices(void*)
{
    GetGfxDeviceRecreationHooks().reloadAllTextures = nullptr;
    GetGfxDeviceRecreationHooks().reinitBuiltinTextures = nullptr;
    if (GetAtlasImageServices() == &GetTextureAtlasImageServices())
        SetAtlasImageServices(nullptr);
    if (GetAtlasDeviceCaps() == &GetTextureAtlasDeviceCaps())
        SetAtlasDeviceCaps(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_TextureServices(InstallTextureServices, RemoveTextureServices);
}  // namespace
