/*
 * Turns a sky material into an ambient probe of nine spherical harmonics coefficients per colour
 * channel. BakeAmbientProbe draws the sky into one small square target six times, once along each
 * axis direction, reads every picture back and hands it to CalculateAmbientFaceProcessor, which
 * adds that face's share to the output probe. Light parameters and the frame itself are borrowed
 * and given back around the loop. A small adapter is registered through an initialize hook as the
 * engine's probe baker.
 */
#include "Runtime/Environment/AmbientProbeBaker.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// Right, up and backward axis of each view; the view looks along the negated third vector. Face 0
// has (-1, 0, 0) there and looks along +X, then follow -X, +Y, -Y, +Z and -Z.
const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)}};
// Six-pass materials hold their sides in a different order: face 4 (+Z) is pass 0 and face 0 (+X)
// is pass 2.
const int kSkyboxPassForFace[6] = {2, 3, 4, 5, 0, 1};

namespace
{
const int kFaceSize = 128;
// In the order of basis in the face processor. The negative entries meet negative basis functions,
// so the signs cancel in the stored coefficients.
const float kNormalizationConstants[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                          -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};

BuiltinShaderVectorParam VectorParam(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return static_cast<BuiltinShaderVectorParam>(index);
}

// The power that takes read-back values to the requested space. Bytes, and floats under a gamma
// colour space, are treated as gamma values: 0.5 becomes 0.5^2.2 = 0.22 when linear is wanted.
// Floats under a linear colour space count as linear already.
float Exponent(TextureFormat format, int requested)
{
    const bool gammaWanted = requested == AmbientProbeBaker::kGamma;
    if (format == kTexFormatARGBFloat)
    {
        if (GetActiveColorSpace() == kLinearColorSpace)
            return gammaWanted ? 1.0f / 2.2f : 1.0f;
        return gammaWanted ? 1.0f : 2.2f;
    }
    return gammaWanted ? 1.0f : 2.2f;
}

void SetBuiltinSafe(GfxDevice& device, BuiltinShaderVectorParam param, const Vector4f& value)
{
    if (param >= 0)
        device.GetBuiltinParamValues().SetVectorParam(param, value);
}
}  // namespace

void CalculateAmbientFaceProcessor::operator()(ImageReference& image, int, const Vector3f& right, const Vector3f& up, const Vector3f& forward)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const int n = image.GetWidth();
    // A width of 1 would divide by zero in step, and n rows of n texels are read.
    if (n < 2 || image.GetHeight() < n || image.GetImageData() == nullptr)
        return;
    const float exponent = Exponent(format, colorSpace);
    float face[27] = {};
    float weights = 0.0f;
    // Samples lie at texel centres: for n = 128, u runs from -0.9921875 to 0.9921875 in steps of
    // 0.015625.
    const float step = (1.0f - 1.0f / n) * 2.0f / (n - 1);
    const float start = 1.0f / n - 1.0f;
    for (int q = 0; q < n; ++q)
    {
        const uint8_t* row = image.GetImageData() + static_cast<size_t>(q) * image.GetRowBytes();
        const float v = start + q * step;
        for (int p = 0; p < n; ++p)
        {
            const float u = start + p * step;
            // Alpha comes first in both layouts, so colour starts at byte 4 of 16 or byte 1 of 4.
            float rgb[3];
            if (format == kTexFormatARGBFloat)
                std::memcpy(rgb, row + static_cast<size_t>(p) * 16 + 4, sizeof(rgb));
            else
                for (int c = 0; c < 3; ++c)
                    rgb[c] = row[static_cast<size_t>(p) * 4 + 1 + c] * 0.003921569f;
            if (exponent != 1.0f)
                for (float& c : rgb)
                    c = std::pow(c, exponent);
            const float d2 = 1.0f + u * u + v * v;
            // A texel covers less of the sphere the further it lies from the face centre: the
            // weight is about 4 in the middle and about 4 / 5.2 = 0.77 in a corner.
            const float w = 4.0f / (d2 * std::sqrt(d2));
            weights += w;
            const Vector3f dir = Normalize(right * u + up * v + forward);
            const float x = dir.x, y = dir.y, z = dir.z;
            const float basis[9] = {0.2820948f,         -0.48860252f * y,    0.48860252f * z, -0.48860252f * x, 1.0925485f * x * y,
                                    -1.0925485f * y * z, 0.9461747f * (z * z - 0.33333334f), -1.0925485f * x * z, 0.54627424f * (x * x - y * y)};
            for (int k = 0; k < 9; ++k)
            {
                face[k] += basis[k] * w * rgb[0];
                face[9 + k] += basis[k] * w * rgb[1];
                face[18 + k] += basis[k] * w * rgb[2];
            }
        }
    }
    SphericalHarmonicsL2 contribution;
    for (int k = 0; k < 9; ++k)
        for (int c = 0; c < 3; ++c)
            contribution.sh[c * 9 + k] = face[c * 9 + k] * kNormalizationConstants[k];
    // Dividing by the summed weights makes each face count for 4 pi / 6 whatever its size. A sky
    // of constant 1 then ends with 0.2820948 * 0.28209478 * 4 pi = 1 as its first coefficient over
    // six faces.
    probe.AddWeighted(contribution, (12.566371f / weights) / 6.0f);
}

bool AmbientProbeBaker::BakeAmbientProbe(Vezod::Material* material, ColorSpace colorSpace, SphericalHarmonicsL2& out)
{
    // Cleared before the checks, so a failed bake leaves a zero probe; the faces are added onto
    // it.
    out.SetZero();
    GfxDevice* devicePtr = GetUncheckedGfxDevice();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (material == nullptr || !RenderTexture::IsEnabled() || devicePtr == nullptr || pool == nullptr)
        return false;
    GfxDevice& device = *devicePtr;
    // A bake may run inside or outside a frame; only a frame begun here is ended here, on every
    // way out.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    RenderTexture* target = nullptr;
    TextureFormat imageFormat = kTexFormatARGBFloat;
    if (gGraphicsCaps.supportsRenderTextureFormat[2])
        target = pool->GetTempBuffer(kFaceSize, kFaceSize, kDepthFormat16, static_cast<RenderTextureFormat>(2), 0, static_cast<RenderTextureReadWrite>(0), 1);
    if (target == nullptr)
    {
        // The image format has to follow the target: it decides both how texels are decoded and
        // which exponent applies.
        imageFormat = kTexFormatARGB32;
        target = pool->GetTempBuffer(kFaceSize, kFaceSize, kDepthFormat16, static_cast<RenderTextureFormat>(0), 0, static_cast<RenderTextureReadWrite>(0), 1);
    }
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    CameraRenderOldState state;
    StoreRenderState(state);
    Image image(kFaceSize, kFaceSize, imageFormat);
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // 90 degrees at aspect 1 makes the six views meet edge to edge and matches the -1 to 1 range
    // of u and v.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);

    // The sun's direction for sky shaders, no sun colour; both are put back
    // afterwards so that later draws keep the frame's light.
    const BuiltinShaderVectorParam lightPos = VectorParam("_WorldSpaceLightPos0"), lightColor = VectorParam("_LightColor0");
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector4f savedPos = lightPos >= 0 ? values.GetVectorParam(lightPos) : Vector4f(0, 0, 0, 0);
    const Vector4f savedColor = lightColor >= 0 ? values.GetVectorParam(lightColor) : Vector4f(0, 0, 0, 0);
    // Used as it is when there is no sun or it has no transform.
    Vector3f sunDirection(0.0f, 0.0f, -1.0f);
    RenderSettings* settings = GetRenderSettingsPtr();
    if (Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
        if (Vezod::GameObject* owner = sun->GetGameObjectPtr())
            if (Transform* transform = QueryTransform(*owner))
                sunDirection = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    SetBuiltinSafe(device, lightPos, Vector4f(sunDirection.x, sunDirection.y, sunDirection.z, 0.0f));
    SetBuiltinSafe(device, lightColor, Vector4f(0, 0, 0, 0));

    CalculateAmbientFaceProcessor processor(out, colorSpace);
    const bool sixPasses = material->GetPassCount() == 6;
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view;
        view.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], kCubemapOrthoBases[face][2]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(Matrix4x4f::identity);
        // One target serves all faces, so each starts cleared and is read back before the next is
        // drawn.
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        if (sixPasses)
            Skybox::RenderSingleFace(material, kSkyboxPassForFace[face]);
        else
            Skybox::RenderAllFaces(material);
        device.ReadbackImage(image, 0, 0, kFaceSize, kFaceSize, 0, 0);
        processor(image, 0, kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], -kCubemapOrthoBases[face][2]);
    }
    device.SetUserBackfaceMode(false);
    SetBuiltinSafe(device, lightPos, savedPos);
    SetBuiltinSafe(device, lightColor, savedColor);
    if (Rizuzev::g_SharedPassContext != nullptr)
        RestoreRenderState(state, *Rizuzev::g_SharedPassContext);
    pool->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    return true;
}

namespace
{
class SkyboxProbeBaker : public IAmbientProbeBaker
{
public:
    void BakeAmbientProbe(Object& skybox, int colorSpace, SphericalHarmonicsL2& out) override
    {
        // Anything but a material becomes null, which the baker answers with a zero probe; its
        // result is not passed on.
        Vezod::Material* material = skybox.IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(&skybox) : nullptr;
        AmbientProbeBaker::BakeAmbientProbe(material, static_cast<AmbientProbeBaker::ColorSpace>(colorSpace), out);
    }
};
SkyboxProbeBaker s_SkyboxProbeBaker;

void InstallBaker(void*)
{
    SetAmbientProbeBaker(&s_SkyboxProbeBaker);
}

void RemoveBaker(void*)
{
    // A baker installed by other code in the meantime is left in place.
    if (GetAmbientProbeBaker() == &s_SkyboxProbeBaker)
        SetAmbientProbeBaker(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_AmbientProbeBakerHook(InstallBaker, RemoveBaker);
}  // namespace
