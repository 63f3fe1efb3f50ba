// What the texture classes install for other subsystems at start-up: the
// image operations and device limits of the core's atlas packer.
#include "Runtime/Core/Math/TextureAtlasServices.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"

namespace
{
void InstallTextureServices(void*)
{
    SetAtlasImageServices(&GetTextureAtlasImageServices());
    SetAtlasDeviceCaps(&GetTextureAtlasDeviceCaps());
}

void RemoveTextureServices(void*)
{
    if (GetAtlasImageServices() == &GetTextureAtlasImageServices())
        SetAtlasImageServices(nullptr);
    if (GetAtlasDeviceCaps() == &GetTextureAtlasDeviceCaps())
        SetAtlasDeviceCaps(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_TextureServices(InstallTextureServices, RemoveTextureServices);
}  // namespace
