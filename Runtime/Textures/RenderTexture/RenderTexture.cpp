/*
 * Manages textures the graphics device renders into, from their settings to the surfaces behind
 * them. Settings may change only while no surfaces exist; Create checks them against the device,
 * makes the colour, optional resolved colour and depth surfaces, and applies the sampling
 * settings. DestroySurfaces undoes this but keeps the settings, so a released texture can be
 * created again. Awoken textures sit in a linked list that ReleaseAll walks, and a shared byte
 * total rises in Create and falls in DestroySurfaces.
 */
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

#include <algorithm>
#include <limits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Textures/Base/TextureErrors.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(RenderTexture, kObjectClassFlagsNone)

// File-scope names are unique across the texture classes' batched sources.
namespace rendertexture
{
// Every awoken render texture, newest first.
RenderTexture* s_RenderTextures = nullptr;
int s_RenderTextureCount = 0;
// Switched by SetEnabled; while it is false Create refuses to make surfaces.
bool s_RenderTexturesEnabled = true;
// What the created render textures registered.
int64_t s_RenderTextureMemory = 0;

const int64_t kMaxEstimate = std::numeric_limits<int64_t>::max();

// A negative factor also gives the maximum, so a nonsensical size reads as huge rather than small.
// A saturated value stays at the maximum when multiplied again by 1 or more.
int64_t SaturatingMultiply(int64_t a, int64_t b)
{
    int64_t result;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &result))
        return kMaxEstimate;
    return result;
}

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t result;
    if (__builtin_add_overflow(a, b, &result))
        return kMaxEstimate;
    return result;
}

// A depth or shadow map format the device cannot render to as a texture is not native; Create then
// treats it like a colour format.
bool IsNativeDepthFormat(RenderTextureFormat format)
{
    return (format == kRTFormatDepth && gGraphicsCaps.hasRenderToDepthTexture) || (format == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMap);
}

// A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64. Zero and negative values
// are refused first.
bool IsPOT(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// May be null, so callers test the result before using it.
GfxDevice* MainDevice()
{
    return GetUncheckedGfxDevice();
}

void ErrorNoObject(const char* message)
{
    ErrorString(message);
}

void WarningObject(const char* message, const Object* object)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kWarning, object != nullptr ? object->GetInstanceID() : 0);
}
}  // namespace rendertexture

using namespace rendertexture;

// Bytes for one sample per pixel; GetRuntimeMemorySize multiplies by the anti-aliasing count.
// Native depth formats count no colour, and the depth buffer is counted once, without faces,
// slices or mip maps.
int64_t EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format, DepthBufferFormat depthFormat,
                                  TextureDimension dimension, bool mipMapped)
{
    const int64_t pixels = SaturatingMultiply(std::max(width, 0), std::max(height, 0));
    int64_t color = 0;
    // The range test keeps the table lookup below inside its bounds; a format outside it counts as
    // 0 bytes of colour.
    if (!IsNativeDepthFormat(format) && format >= 0 && format < kRTFormatCount)
        color = SaturatingMultiply(kRenderTextureFormatBPP[format], pixels);
    if (dimension == kTexDimCUBE)
        color = SaturatingMultiply(color, 6);
    else if (dimension == kTexDim3D)
        color = SaturatingMultiply(color, std::max(depth, 0));
    // The smaller levels add 1/4 + 1/16 + ..., which comes to about a third. A 256 x 256 target at
    // 4 bytes per pixel takes 262,144 bytes and its mip maps another 87,381.
    if (mipMapped && gGraphicsCaps.hasAutoMipMapGeneration)
        color = SaturatingAdd(color, color / 3);
    const int depthBytes = depthFormat >= kDepthFormatNone && depthFormat <= kDepthFormat24 ? kDepthFormatBPP[depthFormat] : 0;
    return SaturatingAdd(color, SaturatingMultiply(pixels, depthBytes));
}

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(256), m_Height(256), m_AntiAliasing(1), m_VolumeDepth(1), m_ColorFormat(kRTFormatARGB32),
      m_DepthFormat(kDepthFormat24), m_Dimension(kTexDim2D), m_MipMap(false), m_GenerateMips(true), m_SRGB(false), m_VR(false),
      m_EnableRandomWrite(false), m_ScriptTemporary(false), m_DepthResolveTarget(false), m_DepthUsesSecondaryTexID(false), m_RegisteredMemorySize(0),
      m_Previous(nullptr), m_Next(nullptr), m_Linked(false)
{
    GetSettings().m_WrapMode = kTexWrapClamp;
    // The second texture ID is reserved here and used only when Create can expose the depth buffer
    // as a texture of its own. Without a real device it stays invalid.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_SecondaryTexID = device->CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    // MainThreadCleanup has run for objects destroyed the usual way; this
    // covers the rest without touching the device a second time.
    Unlink();
    if (m_SecondaryTexID.IsValid())
    {
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
        m_SecondaryTexID = TextureID();
    }
}

// The order matters: the device's active list lets go of the texture before its surfaces are
// destroyed, and the surfaces go before the texture IDs they were made with.
void RenderTexture::MainThreadCleanup()
{
    ReleaseActiveCheck();
    DestroySurfaces();
    Unlink();
    UnregisterTextureID(m_SecondaryTexID);
    Super::MainThreadCleanup();
}

// ---- The list of live render textures ----

void RenderTexture::Link()
{
    // A texture awoken twice is taken out first, so it is neither listed nor counted twice.
    Unlink();
    m_Next = s_RenderTextures;
    m_Previous = nullptr;
    if (s_RenderTextures != nullptr)
        s_RenderTextures->m_Previous = this;
    s_RenderTextures = this;
    m_Linked = true;
    ++s_RenderTextureCount;
}

void RenderTexture::Unlink()
{
    // The flag is needed because the only texture in the list has null neighbours, just like one
    // that is not in it.
    if (!m_Linked)
        return;
    // No previous texture means this one is the head, so the head moves on instead.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_RenderTextures = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
    --s_RenderTextureCount;
}

int RenderTexture::GetLiveRenderTextureCount()
{
    return s_RenderTextureCount;
}

int64_t RenderTexture::GetTotalMemory()
{
    return s_RenderTextureMemory;
}

// Corrects loaded values before anything is derived from them. The cube height is set before the
// power-of-two test reads it, and the texel size and mip count are worked out last from the final
// size.
void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    const bool depthFormat = IsDepthRTFormat(m_ColorFormat);
    if (depthFormat)
        m_MipMap = false;
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // Repeat wrapping is given up for sizes that are not powers of two; 640 x 480 becomes clamped,
    // 512 x 256 keeps repeating.
    if ((!IsPOT(m_Width) || !IsPOT(m_Height)) && GetSettings().m_WrapMode == kTexWrapRepeat)
        GetSettings().m_WrapMode = kTexWrapClamp;
    if (depthFormat)
        GetSettings().m_WrapMode = kTexWrapClamp;
    Link();
    OnUpdateExtents(m_MipMap);
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    // Uses the anti-aliasing count that was asked for, which Create leaves unchanged even when it
    // settles on fewer samples.
    const int64_t bytes = SaturatingMultiply(EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension, m_MipMap),
                                             std::max(m_AntiAliasing, 1));
    return static_cast<size_t>(bytes);
}

bool RenderTexture::IsNativeDepthTexture() const
{
    return IsNativeDepthFormat(m_ColorFormat);
}

// True only when mip maps are asked for and the device can generate them for this dimension. The
// answer depends on m_Dimension, so Create asks again in case the dimension changed after
// SetMipMap.
bool RenderTexture::GetSupportedMipMapFlag(bool mipMap) const
{
    return mipMap && gGraphicsCaps.hasAutoMipMapGeneration && !(m_Dimension == kTexDim3D && gGraphicsCaps.buggyMipmapped3DTextures) &&
           !(m_Dimension == kTexDimCUBE && gGraphicsCaps.buggyMipmappedCubemaps);
}

// The texel size is the reciprocal of the size, so a width of 256 gives 0.00390625. With a zero
// width or height the old texel size stays and the mip count is 1, which avoids dividing by zero.
void RenderTexture::OnUpdateExtents(bool mipMap)
{
    SetMipCount(1);
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
        SetMipCount(mipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1);
    }
}

// ---- Settings ----

bool RenderTexture::RefuseWhileCreated(const char* message) const
{
    // The setters call this before they store anything and return when it gives true. Existing
    // surfaces were made from the current settings, and a change would leave the two disagreeing.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, this);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhileCreated("Setting width of already created render texture is not supported!"))
        return;
    // Stored without a range check; Create refuses sizes below 1 and AwakeFromLoad raises them to
    // 1.
    m_Width = width;
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhileCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Height = height;
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Checked before the created state, so an invalid count gets this message even on a created
    // texture.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (RefuseWhileCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(DepthBufferFormat format)
{
    if (format < kDepthFormatNone || format > kDepthFormat24)
    {
        ErrorNoObject("Invalid DepthBufferFormat!");
        return;
    }
    if (RefuseWhileCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    // The default is replaced by the device's actual format here, before the range test, so the
    // member holds a concrete format. With no device the value goes on to the range test as it is.
    if (format == kRTFormatDefault)
    {
        if (GfxDevice* device = MainDevice())
            format = device->GetDefaultRTFormat();
    }
    if (format < 0 || format >= kRTFormatCount)
    {
        ErrorNoObject("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhileCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_ColorFormat = format;
    if (IsDepthRTFormat(format) || m_VR)
        GetSettings().m_Aniso = 0;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhileCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // An unsupported request is stored as false without a message. Set the dimension first, since
    // the test reads it.
    m_MipMap = GetSupportedMipMapFlag(mipMap);
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // Judged by the mip map flag and depth format held at this moment, so both should be set
    // before this call. The value is corrected to true with a warning instead of being refused.
    if (m_MipMap && m_DepthFormat != kDepthFormatNone && !generate)
    {
        WarningObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer", this);
        generate = true;
    }
    if (RefuseWhileCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhileCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    GfxDevice* device = MainDevice();
    const bool hdrDefault = device != nullptr && m_ColorFormat == device->GetDefaultHDRRTFormat();
    // Kept only in linear colour space, and dropped for the device's default HDR format. In gamma
    // space the flag is stored as false whatever is passed.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && !hdrDefault;
}

void RenderTexture::SetDimension(TextureDimension dimension)
{
    if (RefuseWhileCreated("Setting dimension of already created render texture is not supported!"))
        return;
    // The mip map flag is not tested again here; Create does that for the new dimension.
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (RefuseWhileCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetVR(bool vr)
{
    if (RefuseWhileCreated("Setting VR mode of already created render texture is not supported!"))
        return;
    m_VR = vr;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (RefuseWhileCreated("Setting random write mode of already created render texture is not supported!"))
        return;
    m_EnableRandomWrite = enable;
}

// ---- Creation ----

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && s_RenderTexturesEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    // Surfaces are released while the switch is still on. The textures stay in the list with their
    // settings, so they can be created again once rendering is enabled.
    if (!enabled)
        ReleaseAll();
    s_RenderTexturesEnabled = enabled;
}

// Works in stages: check the settings against the device, choose the sample count, decide which
// surface gets the texture ID, make the surfaces, then register them. It can alter the texture's
// own settings, since a reduced size or an added depth buffer is stored in the members. A texture
// that already has its surfaces gives true at once.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    if (IsCreated())
        return true;
    GfxDevice* device = MainDevice();
    if (device == nullptr)
        return false;
    DestroySurfaces();

    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPOT(m_Width) || !IsPOT(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", this);
        return false;
    }
    if (!device->IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        // Only power-of-two sizes are reduced to fit; a refused 3000 x 2000 target fails here.
        if (!IsPOT(m_Width) || !IsPOT(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        // Halving ends at 4 x 4, which fits any size of 4 or more.
        while (!device->IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat) && (m_Width > 4 || m_Height > 4))
        {
            // Both sides halve together, so the shape holds until one reaches 4. If 8192 x 1024 is
            // refused, 4096 x 512 is tried next. A cube stays square.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range is tested first because the format indexes the support table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }
    const bool pot = IsPOT(m_Width) && IsPOT(m_Height);
    if (!pot && gGraphicsCaps.npotRT == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!gGraphicsCaps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDim3D && !(gGraphicsCaps.has3DTextures && gGraphicsCaps.hasRenderTo3D))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }
    const bool nativeDepth = IsNativeDepthTexture();
    // The texture's own ID goes to the depth surface for these formats, so there must be a depth
    // format to make one with.
    if (nativeDepth && m_DepthFormat == kDepthFormatNone)
    {
        WarningObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.", this);
        m_DepthFormat = kDepthFormat16;
    }
    // A local answer: m_MipMap keeps what was asked for even when the size is not a power of two.
    const bool mipMapped = pot && GetSupportedMipMapFlag(m_MipMap);

    // Default formats are resolved into a local variable, so the member still tells what was
    // requested while the sample masks and surfaces use the real format.
    RenderTextureFormat format = m_ColorFormat;
    if (format == kRTFormatDefaultHDR)
        format = device->GetDefaultHDRRTFormat();
    else if (format == kRTFormatDefault)
        format = device->GetDefaultRTFormat();

    int samples = std::min(std::max(m_AntiAliasing, 1), 8);
    // Cube and volume textures are made with a single sample whatever was asked for.
    if (!gGraphicsCaps.hasMultiSample || m_Dimension != kTexDim2D)
        samples = 1;
    else if (samples >= 2)
    {
        // Bit n of a mask stands for n samples, so 4 samples is bit 4, value 16.
        const uint32_t colorMask = format >= 0 && format < kRTFormatCount
                                       ? (m_SRGB ? gGraphicsCaps.msaaSampleCountMaskSRGB[format] : gGraphicsCaps.msaaSampleCountMask[format])
                                       : 0;
        const uint32_t depthMask = gGraphicsCaps.msaaSampleCountMaskDepth[m_DepthFormat];
        int found = 1;
        // Takes the first count, halving from the requested one, that colour and depth both
        // support. With 8 asked for and both masks 0x14 (bits 4 and 2), 8 fails and 4 is used. If
        // none fits, the result is 1 sample.
        for (int count = samples; count >= 2; count /= 2)
        {
            const uint32_t bit = 1u << count;
            if ((colorMask & bit) && (depthMask & bit))
            {
                found = count;
                break;
            }
        }
        samples = found;
    }

    // A device that does not resolve multisampled colour by itself needs a second, single-sample
    // colour surface, which ResolveAntiAliasedSurface fills.
    const bool separateResolve = samples >= 2 && !gGraphicsCaps.hasMultiSampleAutoResolve;
    TextureID colorID, resolveID, depthID;
    m_DepthUsesSecondaryTexID = false;
    if (nativeDepth)
    {
        // Sampling the texture then reads depth. A multisampled depth surface gets no texture ID.
        if (samples == 1)
            depthID = GetTextureID();
    }
    else
    {
        // The texture ID goes to the surface that is read afterwards: the resolved one if there is
        // one, otherwise the colour surface itself.
        if (separateResolve)
            resolveID = GetTextureID();
        else
            colorID = GetTextureID();
        // Depth becomes a readable texture beside the colour only for single-sample 2D targets on
        // devices with working packed depth and stencil.
        if (m_DepthFormat != kDepthFormatNone && m_Dimension == kTexDim2D && samples == 1 && gGraphicsCaps.hasRenderTargetStencil &&
            !gGraphicsCaps.buggyPackedDepthStencil)
        {
            depthID = m_SecondaryTexID;
            m_DepthUsesSecondaryTexID = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipMapped && samples == 1)
        colorFlags |= kSurfaceMipMaps;
    if (m_GenerateMips)
        colorFlags |= kSurfaceAutoMipMaps;
    if (m_SRGB)
        colorFlags |= kSurfaceSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= 0x10;
    // A native depth texture has no colour of its own, yet a colour handle is still made, because
    // the check after creation requires both handles to be valid.
    if (nativeDepth || (!colorID.IsValid() && samples == 1))
        colorFlags |= kSurfaceDummy;
    if (m_VR)
        colorFlags |= kSurfaceVREye;

    m_ColorHandle = device->CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension, format, colorFlags);
    if (separateResolve)
        m_ResolvedColorHandle = device->CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension, format, colorFlags);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kSurfaceShadowMap;
    if (m_DepthResolveTarget)
        depthFlags |= 0x20;
    // Without a depth format the depth surface is a dummy too, for the same check.
    if (!depthID.IsValid() && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceDummy;
    m_DepthHandle = device->CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid())
    {
        ErrorStringObject("RenderTexture.Create failed", this);
        // The surfaces that were made go again.
        if (!m_ColorHandle.IsValid() && !m_DepthHandle.IsValid() && m_ResolvedColorHandle.IsValid())
            device->DestroyRenderSurface(m_ResolvedColorHandle);
        // The registered size is still 0 at this point, so this leaves the shared byte total
        // unchanged.
        DestroySurfaces();
        m_DepthUsesSecondaryTexID = false;
        return false;
    }

    // The figure is remembered, so DestroySurfaces subtracts exactly what was added even if the
    // estimate would come out differently by then.
    m_RegisteredMemorySize = static_cast<int64_t>(GetRuntimeMemorySize());
    s_RenderTextureMemory = SaturatingAdd(s_RenderTextureMemory, m_RegisteredMemorySize);
    RegisterTextureID(GetTextureID());
    if (m_DepthUsesSecondaryTexID)
        RegisterTextureID(m_SecondaryTexID);
    if (m_ScriptTemporary)
    {
        device->SetSurfaceFlags(m_ColorHandle, 2, 0xFFFFFFFCu);
        device->SetSurfaceFlags(m_DepthHandle, 2, 0xFFFFFFFCu);
    }
    device->SetRenderSurfaceName(m_ColorHandle.object, GetName());
    device->SetRenderSurfaceName(m_DepthHandle.object, GetName());
    SetStoredColorSpaceNoDirtyNoApply(m_SRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // Reset to what was really made: the size may have been halved above, and the mip count rises
    // again only if the colour surface has mip maps, which a multisampled one does not.
    SetMipCount(1);
    SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    if (colorFlags & kSurfaceMipMaps)
        SetMipCount(CalculateMipMapCount3D(m_Width, m_Height, 1));
    // Runs last because it reads the mip count, colour space and depth texture choice settled
    // above.
    ApplySettings();
    return true;
}

// Pushes the sampling settings to the device, first overriding those the format cannot use. The
// overrides are written into the stored settings, so they last beyond this call.
void RenderTexture::ApplySettings()
{
    GfxDevice* device = MainDevice();
    if (device == nullptr)
        return;
    const GfxDeviceRenderer renderer = device->GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
    {
        // OpenGL needs separate support to filter half and full float textures linearly; without
        // it they are sampled with nearest filtering.
        if ((IsHalfRTFormat(m_ColorFormat) && !gGraphicsCaps.gles.hasHalfFloatLinearFilter) ||
            (IsFloatRTFormat(m_ColorFormat) && !gGraphicsCaps.gles.hasFloatLinearFilter))
            GetSettings().m_FilterMode = kTexFilterNearest;
    }
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthUsesSecondaryTexID || m_VR)
        GetSettings().m_Aniso = 0;
    GetSettings().Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), false);
    // The depth texture has its own ID, so it needs the same settings applied a second time.
    if (m_DepthUsesSecondaryTexID)
        GetSettings().Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), false);
}

// ---- Release and contents ----

void RenderTexture::ReleaseActiveCheck()
{
    GfxDevice* device = MainDevice();
    if (device == nullptr)
        return;
    RenderTexture** active = device->GetActiveRenderTextures();
    if (active[0] != this)
        return;
    ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
    // The whole list is emptied, so no slot keeps a pointer to this texture.
    for (int i = 0; i < GfxDevice::kMaxActiveRenderTextures; ++i)
        active[i] = nullptr;
}

void RenderTexture::Release()
{
    // The check reads and clears the device's active list, so it comes before the surfaces go. The
    // texture stays listed and keeps its settings and IDs.
    ReleaseActiveCheck();
    DestroySurfaces();
}

VEZOD_INTERFACE_SLOT(IRenderSurfaceListener, s_SurfaceListener, GetRenderSurfaceListener, SetRenderSurfaceListener);

// Does nothing when the texture has no surfaces, so it may be called repeatedly; Release,
// MainThreadCleanup and Create rely on that.
void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    // Zeroed after the subtraction, so the same bytes are not taken off twice.
    s_RenderTextureMemory -= m_RegisteredMemorySize;
    m_RegisteredMemorySize = 0;
    GfxDevice* device = MainDevice();
    RenderSurfaceHandle* handles[] = {&m_ColorHandle, &m_ResolvedColorHandle, &m_DepthHandle};
    for (RenderSurfaceHandle* handle : handles)
    {
        if (!handle->IsValid())
            continue;
        // The listener is told before the device destroys the surface, while the pointer still
        // names a living object.
        if (s_SurfaceListener != nullptr)
            s_SurfaceListener->RenderSurfaceDestroyed(handle->object);
        // Slots of the active list that still name this texture's surfaces
        // belong to the device; it forgets them when the surface goes.
        if (device != nullptr)
            device->DestroyRenderSurface(*handle);
        // Emptied even when there is no device, so no handle keeps pointing at a surface this
        // texture has given up.
        handle->Reset();
    }
}

void RenderTexture::DiscardContents()
{
    DiscardContents(true, true);
}

void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    GfxDevice* device = MainDevice();
    if (!IsCreated() || device == nullptr)
        return;
    // With a separate resolve surface there are two copies of the colour, and both are given up.
    if (discardColor)
    {
        if (m_ColorHandle.IsValid())
            device->DiscardContents(m_ColorHandle);
        if (m_ResolvedColorHandle.IsValid())
            device->DiscardContents(m_ResolvedColorHandle);
    }
    if (discardDepth && m_DepthHandle.IsValid())
        device->DiscardContents(m_DepthHandle);
}

void RenderTextureDiscardContents(RenderTexture* texture, bool discardColor, bool discardDepth)
{
    // A null texture stands for the back buffer, handled below.
    if (texture != nullptr)
    {
        texture->DiscardContents(discardColor, discardDepth);
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    if (discardColor && device->GetBackBufferColorSurface() != nullptr)
    {
        // The device call takes a handle, so the back buffer's surface is wrapped in a local one
        // that does not own it.
        RenderSurfaceHandle color(device->GetBackBufferColorSurface());
        device->DiscardContents(color);
    }
    if (discardDepth && device->GetBackBufferDepthSurface() != nullptr)
    {
        RenderSurfaceHandle depth(device->GetBackBufferDepthSurface());
        device->DiscardContents(depth);
    }
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice* device = MainDevice();
    if (device == nullptr)
        return;
    // All three handles are passed without a validity test. The resolved one is empty unless
    // Create made a separate resolve surface, so the device call has to accept an empty handle.
    device->IgnoreNextUnresolveOnRS(m_ColorHandle);
    device->IgnoreNextUnresolveOnRS(m_DepthHandle);
    device->IgnoreNextUnresolveOnRS(m_ResolvedColorHandle);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = MainDevice();
    // Does nothing unless Create made a separate resolve surface; otherwise there is nothing to
    // copy to.
    if (device != nullptr && m_ResolvedColorHandle.IsValid())
        device->ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    // The surfaces are made on demand. A failed Create leaves the target handle invalid, and the
    // test below then returns.
    if (!IsCreated())
        Create();
    GfxDevice* device = MainDevice();
    const RenderSurfaceHandle target = m_AntiAliasing > 1 ? m_ResolvedColorHandle : m_ColorHandle;
    if (device == nullptr || !target.IsValid())
        return;
    // The part left of the source is cut off: x = -10 with a width of 100 becomes x = 0 with a
    // width of 90. The same is done for y below.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    device->GrabIntoRenderTexture(target, m_DepthHandle, x, y, width, height);
    device->GetFrameStats().AddRenderTargetChange();
}

void RenderTexture::CorrectVerticalTexelSize(bool upsideDown)
{
    if (gGraphicsCaps.usesOpenGLTextureCoords)
        return;
    const float y = GetTexelSizeY();
    // The sign of the vertical texel size tells whether the image is upside down. It flips only
    // when it disagrees with the argument, so repeated calls are harmless: for a height of 256,
    // 0.00390625 becomes -0.00390625 once and stays so.
    if ((y < 0.0f) != upsideDown)
        SetTexelSize(GetTexelSizeX(), -y);
}

void RenderTexture::SetGlobalProperty(const Rizuzev::FastPropertyName& name)
{
    if (Rizuzev::g_SharedPassContext == nullptr)
        return;
    Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    sheet.SetTexture(name, this);
    // Scale and offset are stored under the same name, so values left by an earlier texture are
    // put back to neutral.
    sheet.SetTextureScale(name, 1.0f, 1.0f);
    sheet.SetTextureOffset(name, 0.0f, 0.0f);
}

// Gives the texture back only when it is ready to render into. Disabled rendering, a null argument
// and a failed Create all give null, so callers have one case to test.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture)
{
    if (!RenderTexture::IsEnabled() || texture == nullptr)
        return nullptr;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTextureSupportsStencil(RenderTexture* texture)
{
    if (!gGraphicsCaps.hasStencil)
        return false;
    // Depth formats above 16 bits are taken to carry a stencil. A null texture asks about the back
    // buffer instead.
    if (texture != nullptr)
        return texture->GetDepthFormat() > kDepthFormat16;
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr && device->GetBackBufferDepthFormat() > kDepthFormat16;
}

void RenderTexture::ReleaseAll()
{
    // Clearing the active target first keeps Release from reporting an error for a texture still
    // in use as one.
    SetActive(nullptr, 0, kCubeFaceUnknown, 0);
    // Release does not unlink, so m_Next is still valid when the loop steps on.
    for (RenderTexture* texture = s_RenderTextures; texture != nullptr; texture = texture->m_Next)
        texture->Release();
}

// ---- Stored form ----

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The enumerations are transferred as integers through these copies. On writing they carry the
    // current values; on reading the members change only after the range tests below.
    int colorFormat = m_ColorFormat, depthFormat = m_DepthFormat;
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(depthFormat, "m_DepthFormat");
    transfer.Transfer(colorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The three flags before it are single bytes, so the data is padded before the settings that
    // follow.
    transfer.Align();
    transfer.Transfer(GetSettings(), "m_TextureSettings");
    if (transfer.IsReading())
    {
        // Values outside the enumerations fall back to the defaults rather
        // than index the format tables out of range.
        m_ColorFormat = colorFormat >= 0 && colorFormat < kRTFormatCount ? static_cast<RenderTextureFormat>(colorFormat) : kRTFormatARGB32;
        m_DepthFormat = depthFormat >= kDepthFormatNone && depthFormat <= kDepthFormat24 ? static_cast<DepthBufferFormat>(depthFormat) : kDepthFormat24;
        GetSettings().CheckConsistency();
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RegisterClass_RenderTexture()
{
    RegisterInitializeClassCallback(kRenderTextureClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialisation, so the class is registered without an explicit call
// from other code.
static CoreClassRegistration s_RenderTextureRegistration(kRenderTextureClassID, RegisterClass_RenderTexture);
