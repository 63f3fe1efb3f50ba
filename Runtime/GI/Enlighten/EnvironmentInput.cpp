/*
 * Fills a cube of linear float texels with the scene's ambient light by one of three routes:
 * drawing the skybox material, painting the faces from three ambient colours, or repeating a
 * single colour. GenerateEnvironmentData picks the route from the render settings. The first two
 * make an image per face and hand it to the face processor, which decodes it, scales it and writes
 * it into the cube; the single colour goes straight in. The ambient intensity must enter once per
 * route, through the colour getters or through the processor. The skybox route needs a usable
 * graphics device and puts its render state back afterwards.
 */
#include "Runtime/GI/Enlighten/EnvironmentInput.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/LightInputs.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Scales alpha along with the colour. Without render settings the factor is 0, which gives the
// same value as kBlack.
ColorRGBAf Scaled(const ColorRGBAf& c)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    const float i = settings ? settings->GetAmbientIntensity() : 0.0f;
    return ColorRGBAf(c.r * i, c.g * i, c.b * i, c.a * i);
}

const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 0.0f);
}  // namespace

ColorRGBAf GetEnvironmentColorFromGui()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? Scaled(settings->GetAmbientSkyColor()) : kBlack;
}

ColorRGBAf GetEnvironmentEquatorColorFromGui()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? Scaled(settings->GetAmbientEquatorColor()) : kBlack;
}

ColorRGBAf GetEnvironmentGroundColorFromGui()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? Scaled(settings->GetAmbientGroundColor()) : kBlack;
}

void CalculateEnlightenEnvironmentFaceProcessor::operator()(const ImageReference& image, int face) const
{
    const TextureFormat format = image.GetFormat();
    // Anything the loop below could not decode or place is dropped here, leaving the cube as it
    // was.
    if ((format != kTexFormatARGB32 && format != kTexFormatARGBFloat) || !cube || !image.GetImageData() || face < 0 || face > 5)
        return;
    const int n = resolution;
    // A larger image is accepted, but only its first n rows and columns are read.
    if (image.GetWidth() < n || image.GetHeight() < n)
        return;
    const bool bytes = format == kTexFormatARGB32;
    // Byte images are converted in either colour space; float images only when the active space is
    // not linear, since otherwise their values are linear already.
    const bool convert = bytes || GetActiveColorSpace() != kLinearColorSpace;
    // The intensity goes through the same curve as the colours, because it multiplies values that
    // are linear by then.
    const float k = GIGammaToLinear(intensity);
    // Faces are packed one after another, four floats per texel: with n = 64, face 2 starts at
    // float 2 * 64 * 64 * 4 = 32768. The cast comes first so that the product is computed in
    // size_t.
    float* out = cube + size_t(face) * n * n * 4;
    for (int y = 0; y < n; ++y)
    {
        // Rows are stepped by the image's own row size, which may exceed n pixels; the cube's rows
        // are packed.
        const uint8_t* row = image.GetImageData() + size_t(y) * image.GetRowBytes();
        for (int x = 0; x < n; ++x)
        {
            float rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                // Channels after the leading alpha.
                float v;
                // For pixel x = 2 the green byte (c = 1) is at 2 * 4 + 1 + 1 = 10. The float
                // branch uses the same index times the float size.
                if (bytes)
                    v = row[x * 4 + 1 + c] / 255.0f;
                else
                    memcpy(&v, row + (size_t(x) * 4 + 1 + c) * sizeof(float), sizeof(float));
                rgb[c] = convert ? GIGammaToLinear(v) : v;
            }
            float* texel = out + (size_t(y) * n + x) * 4;
            texel[0] = rgb[0] * k;
            texel[1] = rgb[1] * k;
            texel[2] = rgb[2] * k;
            texel[3] = 1.0f;
        }
    }
}

namespace
{
// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Negative values and NaN fail the
// comparison and give 0; values above 1 saturate at 255.
uint8_t ColorByte(float v)
{
    const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    return uint8_t(clamped * 255.0f + 0.5f);
}

// The sun transform's local negative Z axis in world space. A missing link in the chain (settings,
// sun, game object, transform) gives the unrotated axis instead.
Vector3f SunDirectionForSky()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings ? settings->GetSun() : nullptr;
    Vezod::GameObject* go = sun ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = go ? QueryTransform(*go) : nullptr;
    return transform ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)) : Vector3f(0.0f, 0.0f, -1.0f);
}

// A name that does not resolve to a built-in vector is skipped silently.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const Rizuzev::FastPropertyName property = GIPropertyName(name);
    if (property.IsBuiltinVector())
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(property.BuiltinIndex()), value);
}

bool RenderSkyboxFaces(Vezod::Material& sky, int n, const CalculateEnlightenEnvironmentFaceProcessor& processor)
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (!RenderTexture::IsEnabled() || !IsGfxDevice() || !Rizuzev::g_SharedPassContext || !buffers)
        return false;
    GfxDevice& device = *GetGfxDevice();
    // The frame is begun here only if the caller has not done so, and each exit below ends only a
    // frame begun here.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture* target = nullptr;
    // The readback format has to follow the target that was really obtained, because the processor
    // decodes by the image's format: floats for a half-float target, bytes for the 8-bit one.
    TextureFormat imageFormat = kTexFormatARGB32;
    if (gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf])
    {
        target = buffers->GetTempBuffer(n, n, kDepthFormat16, kRTFormatARGBHalf, 0, kRTReadWriteDefault, 1);
        imageFormat = kTexFormatARGBFloat;
    }
    // Reached when half-float targets are unsupported or when the temporary buffer for one could
    // not be had.
    if (!target)
    {
        target = buffers->GetTempBuffer(n, n, kDepthFormat16, kRTFormatARGB32, 0, kRTReadWriteDefault, 1);
        imageFormat = kTexFormatARGB32;
    }
    if (!target)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    Image image(n, n, imageFormat);
    CameraRenderOldState state;
    // Saved before the target and the matrices are changed, and restored after the last face.
    StoreRenderState(state);
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // A 90 degree field of view at aspect 1 makes each view cover exactly one cube face, so the
    // six meet without gaps or overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);
    const Vector3f d = SunDirectionForSky();
    // The w of 0 marks a direction, not a position. The light colour below is zero, so a sky
    // shader that multiplies its sun by it adds no sun to the cube.
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(d.x, d.y, d.z, 0.0f));
    SetBuiltinVector(device, "_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // A material with exactly six passes holds one pass per face, so just the matching one is
    // drawn. Any other pass count draws the whole sky into each view.
    const bool sixFaces = sky.GetPassCount() == 6;
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view;
        view.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1], kCubemapOrthoBases[face][2]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (sixFaces)
            Skybox::RenderSingleFace(&sky, kSkyboxPassForFace[face]);
        else
            Skybox::RenderAllFaces(&sky);
        if (device.ReadbackImage(image, 0, 0, n, n, 0, 0))
            processor(image, face);
    }
    // Undoes the setup in order: backface mode, saved render state, temporary target, and last the
    // frame if it was begun here.
    device.SetUserBackfaceMode(false);
    RestoreRenderState(state, *Rizuzev::g_SharedPassContext);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    return true;
}
}  // namespace

bool GenerateEnvironmentData(int n, float* out)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (!out || n <= 0 || !settings)
        return false;
    // The skybox images do not contain the ambient intensity, so the processor applies it.
    CalculateEnlightenEnvironmentFaceProcessor processor = {out, n, settings->GetAmbientIntensity()};
    Object* skyObject = settings->GetSkyboxMaterial();
    // The class is checked before the cast. An object that is not a material counts as no skybox,
    // and skybox mode then falls through to the single colour at the end.
    Vezod::Material* sky = skyObject && skyObject->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(skyObject) : nullptr;
    // With a material present the render's result is final: a failure is returned and no ambient
    // colour is used in its place.
    if (settings->GetAmbientMode() == RenderSettings::kAmbientSkybox && sky)
        return RenderSkyboxFaces(*sky, n, processor);
    if (settings->GetAmbientMode() == RenderSettings::kAmbientTrilight)
    {
        const ColorRGBAf sides = GetEnvironmentEquatorColorFromGui();
        // In the cube's face order, index 2 (+Y) takes the sky colour, index 3 (-Y) the ground
        // colour and the four sides the equator colour.
        const ColorRGBAf faces[6] = {sides, sides, GetEnvironmentColorFromGui(), GetEnvironmentGroundColorFromGui(), sides, sides};
        Image image(n, n, kTexFormatARGB32);
        // The getters have already multiplied the intensity in; leaving it in the processor would
        // apply it twice.
        processor.intensity = 1.0f;
        for (int face = 0; face < 6; ++face)
        {
            const uint8_t argb[4] = {ColorByte(faces[face].a), ColorByte(faces[face].r), ColorByte(faces[face].g), ColorByte(faces[face].b)};
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    memcpy(image.GetImageData() + size_t(y) * image.GetRowBytes() + size_t(x) * 4, argb, 4);
            processor(image, face);
        }
        return true;
    }
    const ColorRGBAf c = GetEnvironmentColorFromGui();
    // Colour is converted to linear here because this route bypasses the processor. Alpha is
    // copied unconverted.
    const float texel[4] = {GIGammaToLinear(c.r), GIGammaToLinear(c.g), GIGammaToLinear(c.b), c.a};
    for (size_t i = 0; i < size_t(6) * n * n; ++i)
        memcpy(out + i * 4, texel, sizeof(texel));
    return true;
}
