// What the shaders' grab passes do with render textures, set at start-up
// beside the material classes (which link the texture classes; the shader code
// below them does not) and cleared at clean-up.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
class RenderTextureGrabs : public Rizuzev::IGrabPassTextures
{
public:
    bool RenderTexturesEnabled() override { return RenderTexture::IsEnabled(); }

    bool GetActiveTargetSize(int& width, int& height) override
    {
        const RenderTexture* active = RenderTexture::GetActive();
        if (active == nullptr)
            return false;
        width = active->GetWidth();
        height = active->GetHeight();
        return true;
    }

    void SetName(RenderTexture& texture, const char* name) override { texture.SetName(name); }

    void GrabPixels(RenderTexture& texture, int x, int y, int width, int height) override
    {
        texture.GrabPixels(x, y, width, height);
        texture.CorrectVerticalTexelSize(false);
    }

    void Publish(RenderTexture& texture, Rizuzev::FastPropertyName name) override
    {
        texture.SetFilterMode(kTexFilterBilinear);
        texture.ApplySettings();
        texture.SetGlobalProperty(name);
    }
};
RenderTextureGrabs s_Grabs;

void InstallGrabPassTextures(void*)
{
    Rizuzev::SetGrabPassTextures(&s_Grabs);
}

void RemoveGrabPassTextures(void*)
{
    if (Rizuzev::GetGrabPassTextures() == &s_Grabs)
        Rizuzev::SetGrabPassTextures(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_GrabPassTextures(InstallGrabPassTextures, RemoveGrabPassTextures);
}  // namespace
