// What the shaders' grab passes do with render textures, installed at start-up
// beside the material classes (which link the texture classes; the shader code
// below them does not) and removed at clean-up.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
bool GetActiveTargetSize(int& width, int& height)
{
    const RenderTexture* active = RenderTexture::GetActive();
    if (active == nullptr)
        return false;
    width = active->GetWidth();
    height = active->GetHeight();
    return true;
}

void NameTexture(RenderTexture& texture, const char* name)
{
    texture.SetName(name);
}

void GrabPixels(RenderTexture& texture, int x, int y, int width, int height)
{
    texture.GrabPixels(x, y, width, height);
    texture.CorrectVerticalTexelSize(false);
}

void PublishGrab(RenderTexture& texture, Rizuzev::FastPropertyName name)
{
    texture.SetFilterMode(kTexFilterBilinear);
    texture.ApplySettings();
    texture.SetGlobalProperty(name);
}

void InstallGrabPassServices(void*)
{
    Rizuzev::GrabPassServices& grab = Rizuzev::GetGrabPassServices();
    grab.renderTexturesEnabled = &RenderTexture::IsEnabled;
    grab.getActiveTargetSize = &GetActiveTargetSize;
    grab.setName = &NameTexture;
    grab.grabPixels = &GrabPixels;
    grab.publish = &PublishGrab;
}

void RemoveGrabPassServices(void*)
{
    if (Rizuzev::GetGrabPassServices().grabPixels == &GrabPixels)
        Rizuzev::GetGrabPassServices() = Rizuzev::GrabPassServices();
}

RegisterRuntimeInitializeAndCleanup s_GrabPassServices(InstallGrabPassServices, RemoveGrabPassServices);
}  // namespace
